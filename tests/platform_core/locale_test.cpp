#include "platform/core/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/core/errors.h"

// With LOCPATH set, the C library's newlocale leaks its copy of the locale path list; that
// is not ours to mend, so the leak checker is told to overlook it.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

// Sets the numeric locale variables for one test and restores them afterwards.
class LocaleEnvironment {
public:
  LocaleEnvironment() {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_MESSAGES", "LANG", "LOCPATH"}) {
      const char* value = std::getenv(name);
      FSaved.push_back({name, value ? std::string(value) : std::string(), value != nullptr});
      unsetenv(name);
    }
  }
  ~LocaleEnvironment() {
    for (const auto& saved : FSaved) {
      if (saved.Set) setenv(saved.Name, saved.Value.c_str(), 1);
      else unsetenv(saved.Name);
    }
  }

private:
  struct TSaved {
    const char* Name;
    std::string Value;
    bool Set;
  };
  std::vector<TSaved> FSaved;
};

TEST(DecimalSeparator, NoChosenLocaleMeansComma) {
  LocaleEnvironment environment;
  struct Case {
    const char* Variable;
    const char* Value;
  } cases[] = {{nullptr, nullptr}, {"LANG", "C"}, {"LC_ALL", "POSIX"}, {"LC_NUMERIC", "C.UTF-8"},
               {"LANG", "xx_NOWHERE.UTF-8"}};
  for (const auto& c : cases) {
    unsetenv("LC_ALL");
    unsetenv("LC_NUMERIC");
    unsetenv("LANG");
    if (c.Variable) setenv(c.Variable, c.Value, 1);
    EXPECT_EQ(GetLocaleDecimalSeparator(), ',') << (c.Value ? c.Value : "(none)");
  }
  char buffer[4];
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 4), 2);
  EXPECT_STREQ(buffer, ",");
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0), 2);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// The language decides the direction, whichever variable names it first.
TEST(ReadingDirection, RightToLeftLanguagesOnly) {
  LocaleEnvironment environment;
  struct Case {
    const char* All;
    const char* Messages;
    const char* Lang;
    bool RightToLeft;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},          {nullptr, nullptr, "ru_RU.UTF-8", false},
      {nullptr, nullptr, "ar_EG.UTF-8", true},     {nullptr, nullptr, "he_IL", true},
      {nullptr, nullptr, "fa_IR.UTF-8@persian", true}, {nullptr, nullptr, "arn_CL.UTF-8", false},
      {nullptr, "ur_PK.UTF-8", "ru_RU.UTF-8", true}, {"ru_RU.UTF-8", "ar_EG.UTF-8", nullptr, false},
      {nullptr, nullptr, "C", false},
  };
  for (const auto& c : cases) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    if (c.All) setenv("LC_ALL", c.All, 1);
    if (c.Messages) setenv("LC_MESSAGES", c.Messages, 1);
    if (c.Lang) setenv("LANG", c.Lang, 1);
    EXPECT_EQ(LocaleReadsRightToLeft(), c.RightToLeft)
        << (c.All ? c.All : "-") << " " << (c.Messages ? c.Messages : "-") << " " << (c.Lang ? c.Lang : "-");
  }
}

// Real locales, compiled into a private folder so the test does not depend on what the
// machine has generated.
TEST(DecimalSeparator, FollowsTheUsersNumericLocale) {
  LocaleEnvironment environment;
  char folder[] = "/tmp/orvalin-locales-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string base = folder;
  bool built = true;
  for (const char* name : {"ru_RU", "en_US"}) {
    std::string command = std::string("localedef -i ") + name + " -f UTF-8 " + base + "/" + name + ".UTF-8 >/dev/null 2>&1";
    built = built && std::system(command.c_str()) == 0;
  }
  if (!built) {
    std::system(("rm -rf " + base).c_str());
    GTEST_SKIP() << "localedef could not build the test locales";
  }
  setenv("LOCPATH", base.c_str(), 1);
  struct Case {
    const char* Variable;
    const char* Value;
    char Expected;
  } cases[] = {{"LANG", "en_US.UTF-8", '.'},
               {"LANG", "ru_RU.UTF-8", ','},
               {"LC_NUMERIC", "en_US.UTF-8", '.'},  // LC_NUMERIC before LANG
               {"LC_ALL", "ru_RU.UTF-8", ','}};     // LC_ALL before both
  setenv("LANG", "ru_RU.UTF-8", 1);
  for (const auto& c : cases) {
    setenv(c.Variable, c.Value, 1);
    EXPECT_EQ(GetLocaleDecimalSeparator(), c.Expected) << c.Variable << "=" << c.Value;
  }
  std::system(("rm -rf " + base).c_str());
}

}  // namespace
