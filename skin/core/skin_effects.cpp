/*
 * Holds process-wide effect settings and texts: the layered-window switch, the lists of foreign
 * control classes, and the suite's captions. The switch is a single global that AllowGlowing
 * consults on each call, so a change takes effect at once for every manager. The class lists live
 * as one text per category in ThirdPartyList; loading splits them into lines and saving joins them
 * again, with the category index tying names, defaults, texts and lists together.
 */
#include "skin/core/skin_effects.h"

#include <map>

#include "platform/user/user.h"

namespace skin {

namespace {
int GLayered = -1;  // -1: as the display says
}
// The leading :: reaches the platform's function of the same name; without it this function would
// call itself. A negative GLayered asks the display anew each time, while 0 and 1 override it.
bool LayeredWindowsAvailable() { return GLayered < 0 ? ::LayeredWindowsAvailable() != FALSE : GLayered != 0; }
void SetLayeredWindowsAvailable(bool Available) { GLayered = Available ? 1 : 0; }
void FollowDisplayLayeredWindows() { GLayered = -1; }

bool TkcSkinEffects::AllowGlowing() const { return FAllowGlowing && LayeredWindowsAvailable(); }

const std::array<const char*, ThirdPartyCount> ThirdPartyNames = {
    "Edit", "Button", "BitBtn", "CheckBox", "ComboBox", "Grid", "GroupBox", "ListView", "Panel", "TreeView", "wwEdit",
    "GridEh", "VirtualTree", "PageControl", "TabControl", "ToolBar", "StatusBar", "SpeedButton", "ScrollControl",
    "UpDownBtn", "ScrollBar"};
// Matched to ThirdPartyNames by position, so "TButton" at index 1 belongs to "Button". Both arrays
// must be changed together.
const std::array<const char*, ThirdPartyCount> ThirdPartyDefaults = {
    " ", "TButton", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " "};

ThirdPartyList::ThirdPartyList() {
  for (int i = 0; i < ThirdPartyCount; ++i) FLists[size_t(i)] = ThirdPartyDefaults[size_t(i)];
}

void LoadThirdPartyLists(ThirdPartyList& L, std::array<std::vector<std::string>, ThirdPartyCount>& Lists,
                         bool ForceDefaults) {
  for (int i = 0; i < ThirdPartyCount; ++i) {
    // The default is written back into L, so the texts themselves change along with the lists.
    if (ForceDefaults || L.Get(i).empty()) L.Set(i, ThirdPartyDefaults[size_t(i)]);
    auto& list = Lists[size_t(i)];
    list.clear();
    const std::string& t = L.Get(i);
    size_t s = 0;
    // The <= lets a final line break produce one last empty entry: "a\n" gives "a" and "", while
    // "a\nb" gives just two names. Once the last line is taken, s is size + 1 and the loop ends.
    while (s <= t.size()) {
      size_t e = t.find('\n', s);
      if (e == std::string::npos) e = t.size();
      std::string line = t.substr(s, e - s);
      // Texts with CR LF line ends give the same names as those with LF.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      list.push_back(line);
      s = e + 1;
    }
  }
}

void SaveThirdPartyLists(ThirdPartyList& L, const std::array<std::vector<std::string>, ThirdPartyCount>& Lists) {
  for (int i = 0; i < ThirdPartyCount; ++i) {
    std::string t;
    // Breaks go between entries only, so loading the text again yields the same entries. An empty
    // list is saved as an empty text, which the next load replaces with the category's default.
    for (size_t k = 0; k < Lists[size_t(i)].size(); ++k) t += (k ? "\n" : "") + Lists[size_t(i)][k];
    L.Set(i, t);
  }
}

const std::string& SuiteCaption(int Id) {
  static const std::map<int, std::string> captions = {
      {58992, "OK"}, {58991, "Отмена"}, {58990, "&Помощь"}, {58981, "Восстановить"}, {58980, "Переместить"},
      {58979, "Размер"}, {58978, "Свернуть"}, {58977, "Развернуть"}, {58976, "Закрыть"}, {58975, "Калькулятор"},
      {58970, "Открытие файла"}, {58964, "Доступные скины"}, {58963, "(внутренний)"},
      {58962, "Error setting %s.Count"}, {58961, "Listbox (%s) style must be virtual in order to set Count"},
      {58960, "Добавить в свой набор"}, {58959, "Определить цвета"}, {58958, "Основная палитра :"},
      {58957, "Дополнительный набор цветов :"}, {58956, "Цвет"}, {58955, "Красный :"}, {58954, "Зеленый :"},
      {58953, "Синий :"}, {58952, "Десятичное - "}, {58951, "Hex - "},
      {58950, "Компонент TkFrameAdapter должен быть положен на соответствующий фрейм"},
      {58949, "Дизайнер подсказок"}, {58948, "Стд. установки:"}, {58947, "Стиль :"}, {58946, "Ширина края"},
      {58945, "Размытие"}, {58944, "Длина указ."}, {58943, "Гориз. отступ"}, {58942, "Верт. отступ"},
      {58941, "Скругление"}, {58940, "Макс. шир."}, {58939, "Задержка (ms)"}, {58938, "Процент"},
      {58937, "Смещение"}, {58936, "Прозрачность"}, {58935, "Нет доступного изображения"}, {58934, "Шрифт"},
      {58933, "Текстура"}, {58932, "Загрузить файл"}, {58931, "Сохранить..."}, {58930, "Цвет"},
      {58929, "Верхн. край"}, {58928, "Нижний край"}, {58927, "Тень"}, {58926, "Фон"}, {58925, "Градиент"},
      {58924, "Окно предварительного просмотра"}, {58911, "Выбрать директорию"}, {58910, "Создать"},
      {58923, "Неверная дата"}};
  // Both statics are built on the first call and last as long as the program, so callers may keep
  // the returned reference, also for an unknown identifier.
  static const std::string empty;
  const auto it = captions.find(Id);
  return it == captions.end() ? empty : it->second;
}

}  // namespace skin
