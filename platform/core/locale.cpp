#include "platform/core/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/errors.h"

namespace {

// The locale name that decides numbers, as the C library would pick it.
std::string NumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

bool NoLocaleChosen(const std::string& Name) {
  return Name == "C" || Name == "POSIX" || Name.rfind("C.", 0) == 0;
}

// Reads one item of the numeric locale without touching the process-wide locale, so that
// formatting elsewhere stays predictable and other threads are not disturbed.
std::string NumericItem(nl_item Item, const char* Fallback) {
  std::string name = NumericLocaleName();
  if (NoLocaleChosen(name)) return Fallback;
  locale_t locale = newlocale(LC_NUMERIC_MASK, name.c_str(), nullptr);
  if (!locale) return Fallback;
  std::string value = nl_langinfo_l(Item, locale);
  freelocale(locale);
  return value;
}

}  // namespace

char GetLocaleDecimalSeparator() {
  std::string separator = NumericItem(RADIXCHAR, ",");
  return separator.size() == 1 ? separator[0] : ',';
}

int GetLocaleInfoA(DWORD, DWORD Type, LPSTR Data, int Size) {
  std::string value;
  if (Type == LOCALE_SDECIMAL) value = std::string(1, GetLocaleDecimalSeparator());
  else {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  int needed = int(value.size()) + 1;
  if (Size == 0) return needed;
  if (!Data || Size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(Data, value.c_str(), size_t(needed));
  return needed;
}

bool LocaleReadsRightToLeft() {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  // the language is the part before the territory, the code set and the modifier
  const std::string language = name.substr(0, name.find_first_of("_.@"));
  for (const char* rtl : {"ar", "arc", "ckb", "dv", "fa", "he", "iw", "ks", "ps", "sd", "syr", "ug", "ur", "yi"})
    if (language == rtl) return true;
  return false;
}
