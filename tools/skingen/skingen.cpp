// Draws the program's own skin: the master bitmap from named rectangles and colours, and the
// Options.dat that points into it. Change the look here, run "skingen <folder>", then pack the
// folder with skinpack. Output is deterministic, so the committed files can be checked against it.
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "skin/core/skin_bitmap.h"
#include "skin/core/skin_images.h"
#include "tools/common/write_output.h"

using skin::TkBitmap32;

namespace {

// ---- palette (web-style RGB, converted to the skin's 0x00BBGGRR colours when written) ----
struct RGB {
  int r, g, b;
  constexpr bool operator==(const RGB&) const = default;
};
constexpr RGB Magenta{255, 0, 255};
constexpr RGB Window{243, 244, 246};      // forms and dialogs
constexpr RGB Text{31, 41, 55};           // body text
constexpr RGB Muted{75, 85, 99};          // secondary text (still above 4.5:1 on light faces)
constexpr RGB White{255, 255, 255};
constexpr RGB Accent{37, 99, 235};        // selection, focus, progress
constexpr RGB AccentDark{29, 78, 216};
constexpr RGB AccentSoft{219, 234, 254};  // hot faces
constexpr RGB AccentPressed{191, 219, 254};
constexpr RGB Line{184, 190, 200};        // frames
constexpr RGB LineSoft{209, 213, 219};
constexpr RGB Face{255, 255, 255};
constexpr RGB FaceLow{240, 242, 245};
constexpr RGB Sunken{236, 238, 241};      // lowered panels: a shade below the window face
constexpr RGB Title{36, 54, 79};          // active title
constexpr RGB TitleInactive{91, 107, 128};
constexpr RGB CloseHot{196, 43, 28};
constexpr RGB Track{229, 231, 235};
constexpr RGB Thumb{156, 163, 175};
constexpr RGB ThumbHot{107, 114, 128};
constexpr RGB HintBack{255, 251, 234};

uint32_t Px(RGB c) { return 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b); }
int TColorOf(RGB c) { return c.r | (c.g << 8) | (c.b << 16); }
RGB Mix(RGB a, RGB b, double t) {
  return {int(std::lround(a.r + (b.r - a.r) * t)), int(std::lround(a.g + (b.g - a.g) * t)),
          int(std::lround(a.b + (b.b - a.b) * t))};
}

// ---- drawing on the master bitmap ----
TkBitmap32 Master;
void Put(int x, int y, RGB c) {
  if (Master.Contains(x, y)) Master.At(x, y) = Px(c);
}
void Fill(int x, int y, int w, int h, RGB c) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) Put(x + i, y + j, c);
}
// Inside a rounded rectangle of radius r (pixel centres), crisp edges: no partial pixels.
bool Inside(int i, int j, int w, int h, int r) {
  const int cx = i < r ? r : (i >= w - r ? w - r - 1 : i);
  const int cy = j < r ? r : (j >= h - r ? h - r - 1 : j);
  const double dx = i - cx, dy = j - cy;
  return dx * dx + dy * dy <= (r + 0.35) * (r + 0.35);
}
// A rounded box: outside magenta, a one-pixel border, the face as a vertical gradient.
void Box(int x, int y, int w, int h, int r, RGB border, RGB top, RGB bottom, int borderWidth = 1) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      if (!Inside(i, j, w, h, r)) {
        Put(x + i, y + j, Magenta);
        continue;
      }
      bool edge = false;
      for (int k = 1; k <= borderWidth && !edge; ++k)
        edge = !Inside(i - k, j, w, h, r) || !Inside(i + k, j, w, h, r) || !Inside(i, j - k, w, h, r) ||
               !Inside(i, j + k, w, h, r);
      Put(x + i, y + j, edge ? border : Mix(top, bottom, h > 1 ? double(j) / (h - 1) : 0));
    }
}
void Segment(int x0, int y0, int x1, int y1, RGB c) {
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int k = 0; k <= n; ++k)
    Put(x0 + (n ? (x1 - x0) * k / n : 0), y0 + (n ? (y1 - y0) * k / n : 0), c);
}
void ThickLine(int x0, int y0, int x1, int y1, RGB c) {
  Segment(x0, y0, x1, y1, c);
  Segment(x0, y0 + 1, x1, y1 + 1, c);
}
// A small filled triangle pointing in direction d (0 down, 1 up, 2 left, 3 right), centred.
void Arrow(int cx, int cy, int d, int size, RGB c) {
  for (int k = 0; k < size; ++k) {
    const int half = size - 1 - k;
    for (int t = -half; t <= half; ++t) {
      switch (d) {
        case 0: Put(cx + t, cy - size / 2 + k, c); break;
        case 1: Put(cx + t, cy + size / 2 - k, c); break;
        case 2: Put(cx + size / 2 - k, cy + t, c); break;
        default: Put(cx - size / 2 + k, cy + t, c); break;
      }
    }
  }
}

// ---- the atlas: items placed on shelves, remembered by name for Options.dat ----
struct TItem {
  std::string Section, Key, Value;
};
std::vector<TItem> Items;
int ShelfX = 0, ShelfY = 0, ShelfH = 0;
constexpr int AtlasWidth = 512;

// Reserves w x h pixels (magenta) and returns the top-left corner.
std::pair<int, int> Place(int w, int h) {
  if (ShelfX + w > AtlasWidth) {
    ShelfY += ShelfH + 2;
    ShelfX = 0;
    ShelfH = 0;
  }
  const std::pair<int, int> p{ShelfX, ShelfY};
  ShelfX += w + 2;
  ShelfH = std::max(ShelfH, h);
  return p;
}

std::string N4(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04d", v);
  return b;
}

// A nine-slice border mask of `frames` frames of w x h drawn by draw(frame, x, y).
void BorderMask(const std::string& Section, const std::string& Key, int frames, int w, int h, int margin, int pieceMode,
                const std::function<void(int, int, int)>& draw) {
  auto [x, y] = Place(frames * w, h);
  for (int f = 0; f < frames; ++f) draw(f, x + f * w, y);
  Items.push_back({Section, Key,
                   "^" + N4(x) + "^" + N4(y) + "^" + N4(x + frames * w) + "^" + N4(y + h) + "^" + N4(margin) + "^" +
                       N4(margin) + "^" + N4(margin) + "^" + N4(margin) + "^" + std::to_string(frames) + "^0^" +
                       std::to_string(pieceMode) + "^0"});
}
// An image region (glyphs) of `frames` frames.
void Region(const std::string& Section, const std::string& Key, int frames, int w, int h,
            const std::function<void(int, int, int)>& draw) {
  auto [x, y] = Place(frames * w, h);
  Fill(x, y, frames * w, h, Magenta);
  for (int f = 0; f < frames; ++f) draw(f, x + f * w, y);
  Items.push_back({Section, Key,
                   "@" + N4(x) + "@" + N4(y) + "@" + N4(x + frames * w) + "@" + N4(y + h) + "@" +
                       std::to_string(frames) + "@0"});
}

// ---- the skin's pieces ----
RGB StateFace(int f) { return f == 0 ? Face : (f == 1 ? AccentSoft : AccentPressed); }
RGB StateLine(int f) { return f == 0 ? Line : Accent; }

void DrawButtons() {
  // Push buttons: a soft vertical gradient, blue edge when hot or pressed.
  BorderMask("BUTTON", "BORDERSMASK", 3, 24, 24, 4, 5, [](int f, int x, int y) {
    const RGB top = f == 0 ? Face : StateFace(f), bottom = f == 0 ? FaceLow : Mix(StateFace(f), Accent, 0.06);
    Box(x, y, 24, 24, 3, StateLine(f), top, bottom);
  });
  BorderMask("BUTTON_HUGE", "BORDERSMASK", 3, 32, 32, 6, 5, [](int f, int x, int y) {
    Box(x, y, 32, 32, 5, StateLine(f), f == 0 ? Face : StateFace(f), f == 0 ? FaceLow : StateFace(f));
  });
  // Flat tool buttons: nothing in the normal state.
  BorderMask("TOOLBUTTON", "BORDERSMASK", 3, 20, 20, 4, 5 | 2, [](int f, int x, int y) {
    Box(x, y, 20, 20, 3, f == 0 ? Window : Mix(Accent, White, 0.45), f == 0 ? Window : StateFace(f),
        f == 0 ? Window : StateFace(f));
  });
  BorderMask("COMBOBTN", "BORDERSMASK", 3, 18, 20, 4, 5, [](int f, int x, int y) {
    Box(x, y, 18, 20, 2, f == 0 ? LineSoft : Accent, f == 0 ? FaceLow : StateFace(f), f == 0 ? FaceLow : StateFace(f));
  });
  BorderMask("COLHEADER", "BORDERSMASK", 3, 20, 20, 3, 5, [](int f, int x, int y) {
    Fill(x, y, 20, 20, f == 0 ? FaceLow : StateFace(f));
    Fill(x, y + 19, 20, 1, Line);
    Fill(x + 19, y + 3, 1, 14, LineSoft);
  });
}

void DrawInputs() {
  // Edits: a thin frame, blue when focused.
  BorderMask("EDIT", "BORDERSMASK", 2, 20, 20, 3, 5, [](int f, int x, int y) {
    Box(x, y, 20, 20, 2, f == 0 ? Line : Accent, Face, Face);
  });
  BorderMask("COMBOBOX", "BORDERSMASK", 3, 20, 20, 3, 5, [](int f, int x, int y) {
    Box(x, y, 20, 20, 2, f == 0 ? Line : Accent, Face, Face);
  });
  Region("COMBOBOX", "GLYPHMASK", 3, 9, 6, [](int f, int x, int y) { Arrow(x + 4, y + 3, 0, 5, f == 0 ? Muted : Text); });
  BorderMask("UPDOWNBTN", "BORDERSMASK", 3, 16, 12, 3, 5, [](int f, int x, int y) {
    Box(x, y, 16, 12, 2, f == 0 ? LineSoft : Accent, f == 0 ? FaceLow : StateFace(f), f == 0 ? FaceLow : StateFace(f));
  });
}

void DrawChecks() {
  auto box = [](int x, int y, int s, int f, bool checked, bool grayed) {
    const RGB border = f == 0 ? Muted : Accent;
    Box(x, y, s, s, 2, checked ? (f == 2 ? AccentDark : Accent) : border, checked ? Accent : (f == 2 ? AccentSoft : Face),
        checked ? Accent : (f == 2 ? AccentSoft : Face));
    if (checked) {
      const int m = s / 4;
      ThickLine(x + m, y + s / 2, x + s / 2 - 1, y + s - m - 2, White);
      ThickLine(x + s / 2 - 1, y + s - m - 2, x + s - m - 1, y + m, White);
    }
    if (grayed) Fill(x + 3, y + s / 2 - 1, s - 6, 2, Muted);
  };
  auto radio = [](int x, int y, int s, int f, bool checked, bool grayed) {
    const RGB border = f == 0 ? Muted : Accent;
    Box(x, y, s, s, s / 2, border, f == 2 ? AccentSoft : Face, f == 2 ? AccentSoft : Face);
    if (checked)
      for (int j = 0; j < s; ++j)
        for (int i = 0; i < s; ++i) {
          const double dx = i - (s - 1) / 2.0, dy = j - (s - 1) / 2.0;
          if (dx * dx + dy * dy <= (s / 4.0) * (s / 4.0) + 0.5) Put(x + i, y + j, Accent);
        }
    if (grayed) Fill(x + 4, y + s / 2 - 1, s - 8, 2, Muted);
  };
  const struct {
    const char* Key;
    int Size;
    bool Radio, Checked, Grayed;
  } glyphs[] = {{"BOXCHECKED", 15, false, true, false},      {"BOXUNCHECKED", 15, false, false, false},
                {"BOXGRAYED", 15, false, false, true},       {"RADIOCHECKED", 15, true, true, false},
                {"RADIOUNCHECKED", 15, true, false, false},  {"RADIOGRAYED", 15, true, false, true},
                {"SMALLCHECKED", 11, false, true, false},    {"SMALLUNCHECKED", 11, false, false, false},
                {"SMALLGRAYED", 11, false, false, true}};
  for (const auto& g : glyphs)
    Region("GLOBALINFO", g.Key, 3, g.Size, g.Size, [&](int f, int x, int y) {
      if (g.Radio) radio(x, y, g.Size, f, g.Checked, g.Grayed);
      else box(x, y, g.Size, f, g.Checked, g.Grayed);
    });
  // The menu check mark.
  Region("GLOBALINFO", "CHECK", 3, 12, 12, [](int f, int x, int y) {
    const RGB c = f == 0 ? Text : White;
    ThickLine(x + 2, y + 6, x + 4, y + 9, c);
    ThickLine(x + 4, y + 9, x + 9, y + 2, c);
  });
}

void DrawTitleButtons() {
  // Big (form) and small (tool window) title buttons: glyph on the title, a soft plate when hot.
  auto plate = [](int x, int y, int w, int h, int f, bool close) {
    if (f == 0) return;
    const RGB c = close ? (f == 1 ? CloseHot : Mix(CloseHot, RGB{0, 0, 0}, 0.2))
                        : (f == 1 ? Mix(Title, White, 0.18) : Mix(Title, White, 0.30));
    Box(x, y, w, h, 3, c, c, c);
  };
  auto glyph = [](const std::string& kind, int cx, int cy, int s, RGB c) {
    if (kind == "CLOSE") {
      ThickLine(cx - s, cy - s, cx + s, cy + s, c);
      ThickLine(cx - s, cy + s, cx + s, cy - s, c);
    } else if (kind == "MAX") {
      Fill(cx - s, cy - s, 2 * s + 1, 2, c);
      Fill(cx - s, cy + s, 2 * s + 1, 1, c);
      Fill(cx - s, cy - s, 1, 2 * s + 1, c);
      Fill(cx + s, cy - s, 1, 2 * s + 1, c);
    } else if (kind == "NORM") {
      Fill(cx - s + 2, cy - s, 2 * s - 1, 1, c);
      Fill(cx + s, cy - s, 1, 2 * s - 1, c);
      Fill(cx - s, cy - s + 2, 2 * s - 1, 2, c);
      Fill(cx - s, cy + s, 2 * s - 1, 1, c);
      Fill(cx - s, cy - s + 2, 1, 2 * s - 1, c);
      Fill(cx + s - 2, cy - s + 2, 1, 2 * s - 1, c);
    } else if (kind == "MIN") {
      Fill(cx - s, cy + s - 1, 2 * s + 1, 2, c);
    } else {  // HELP: a question mark
      Fill(cx - 2, cy - s, 5, 1, c);
      Put(cx - 3, cy - s + 1, c);
      Put(cx + 3, cy - s + 1, c);
      Put(cx + 3, cy - s + 2, c);
      Put(cx + 2, cy - s + 3, c);
      Put(cx + 1, cy - s + 4, c);
      Fill(cx, cy - s + 5, 1, 2, c);
      Fill(cx, cy + s, 1, 2, c);
    }
  };
  const struct {
    const char* Key;
    const char* Kind;
    int W, H, S;
  } buttons[] = {{"BICONCLOSE", "CLOSE", 34, 24, 4}, {"BICLOSEALONE", "CLOSE", 34, 24, 4}, {"BICONMAX", "MAX", 34, 24, 4},
                 {"BICONNORM", "NORM", 34, 24, 4},   {"BICONMIN", "MIN", 34, 24, 4},       {"BICONHELP", "HELP", 34, 24, 4}};
  for (const auto& b : buttons)
    Region("GLOBALINFO", b.Key, 3, b.W, b.H, [&](int f, int x, int y) {
      Fill(x, y, b.W, b.H, Magenta);
      plate(x, y, b.W, b.H, f, std::string(b.Kind) == "CLOSE");
      glyph(b.Kind, x + b.W / 2, y + b.H / 2, b.S, White);
    });
  // The small set also stands on light faces: the buttons of a maximised document window at the
  // end of the menu line, a tab's close button. Each is a small push button of its own, like the
  // combo and spin buttons, so it reads on the dark title and on the light lines alike.
  const struct {
    const char* Key;
    const char* Kind;
  } small[] = {{"SICONCLOSE", "CLOSE"}, {"SICONMAX", "MAX"}, {"SICONNORM", "NORM"}, {"SICONMIN", "MIN"}, {"SICONHELP", "HELP"}};
  constexpr int SmallW = 24, SmallH = 18;
  for (const auto& b : small)
    Region("GLOBALINFO", b.Key, 3, SmallW, SmallH, [&](int f, int x, int y) {
      const bool close = std::string(b.Kind) == "CLOSE";
      const RGB closePlate = f == 1 ? CloseHot : Mix(CloseHot, RGB{0, 0, 0}, 0.2);
      const RGB line = f == 0 ? Line : (close ? closePlate : (f == 1 ? Accent : AccentDark));
      const RGB top = f == 0 ? Face : (close ? closePlate : StateFace(f));
      const RGB bottom = f == 0 ? FaceLow : (close ? closePlate : StateFace(f));
      Box(x + 1, y + 1, SmallW - 2, SmallH - 2, 3, line, top, bottom);
      glyph(b.Kind, x + SmallW / 2, y + SmallH / 2, 3, f != 0 && close ? White : Text);
    });
  // User title buttons share the plain plate.
  Region("GLOBALINFO", "TITLEBUTTON", 3, 28, 24, [&](int f, int x, int y) { plate(x, y, 28, 24, f, false); });
}

void DrawGrips() {
  auto dots = [](int x, int y, int cols, int rows) {
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < cols; ++i)
        if (i + j >= cols - 1) Fill(x + 1 + i * 4, y + 1 + j * 4, 2, 2, Thumb);
  };
  Region("GLOBALINFO", "GRIPIMAGE", 1, 14, 14, [&](int, int x, int y) { dots(x, y, 3, 3); });
  Region("GLOBALINFO", "GRIPHORZ", 1, 12, 6, [&](int, int x, int y) {
    for (int i = 0; i < 3; ++i) Fill(x + 1 + i * 4, y + 2, 2, 2, Thumb);
  });
  Region("GLOBALINFO", "GRIPVERT", 1, 6, 12, [&](int, int x, int y) {
    for (int i = 0; i < 3; ++i) Fill(x + 2, y + 1 + i * 4, 2, 2, Thumb);
  });
}

void DrawScrollBars() {
  BorderMask("SCROLLBAR1H", "BORDERSMASK", 3, 12, 14, 2, 5, [](int f, int x, int y) {
    Fill(x, y, 12, 14, f == 2 ? LineSoft : Track);
  });
  BorderMask("SCROLLBAR1V", "BORDERSMASK", 3, 14, 12, 2, 5, [](int f, int x, int y) {
    Fill(x, y, 14, 12, f == 2 ? LineSoft : Track);
  });
  BorderMask("SCROLLSLIDERH", "BORDERSMASK", 3, 16, 14, 5, 5, [](int f, int x, int y) {
    // The track shows round the thumb; magenta only outside its rounded corners (corner pieces).
    Fill(x, y, 16, 14, Track);
    const RGB c = f == 0 ? Thumb : ThumbHot;
    Box(x, y + 3, 16, 8, 3, c, c, c);
  });
  BorderMask("SCROLLSLIDERV", "BORDERSMASK", 3, 14, 16, 5, 5, [](int f, int x, int y) {
    Fill(x, y, 14, 16, Track);
    const RGB c = f == 0 ? Thumb : ThumbHot;
    Box(x + 3, y, 8, 16, 3, c, c, c);
  });
  const struct {
    const char* Section;
    int Dir;
  } btns[] = {{"SCROLLBTNLEFT", 2}, {"SCROLLBTNRIGHT", 3}, {"SCROLLBTNTOP", 1}, {"SCROLLBTNBOTTOM", 0}};
  for (const auto& b : btns) {
    BorderMask(b.Section, "BORDERSMASK", 3, 14, 14, 2, 5, [](int f, int x, int y) {
      Fill(x, y, 14, 14, f == 0 ? Track : (f == 1 ? LineSoft : Line));
    });
    Region(b.Section, "GLYPHMASK", 3, 7, 7, [&](int f, int x, int y) { Arrow(x + 3, y + 3, b.Dir, 4, f == 0 ? Muted : Text); });
  }
}

void DrawContainers() {
  BorderMask("GROUPBOX", "BORDERSMASK", 1, 16, 16, 4, 0, [](int, int x, int y) { Box(x, y, 16, 16, 3, LineSoft, Window, Window); });
  BorderMask("PANEL_LOW", "BORDERSMASK", 1, 12, 12, 2, 0, [](int, int x, int y) { Box(x, y, 12, 12, 1, LineSoft, Sunken, Sunken); });
  BorderMask("STATUSBAR", "BORDERSMASK", 1, 8, 8, 1, 5, [](int, int x, int y) {
    Fill(x, y, 8, 8, Track);
    Fill(x, y, 8, 1, LineSoft);
  });
  BorderMask("STATUSBAR", "STATUSPANELMASK", 1, 8, 8, 2, 5, [](int, int x, int y) {
    Fill(x, y, 8, 8, Track);
    Fill(x + 7, y + 2, 1, 4, Line);
  });
  BorderMask("TOOLBAR", "BORDERSMASK", 1, 8, 8, 1, 5, [](int, int x, int y) {
    Fill(x, y, 8, 8, Window);
    Fill(x, y + 7, 8, 1, LineSoft);
  });
  BorderMask("DIVIDERV", "BORDERSMASK", 1, 6, 3, 1, 5, [](int, int x, int y) {
    Fill(x, y, 6, 3, Face);
    Fill(x, y + 1, 6, 1, LineSoft);
  });
  BorderMask("HINT", "BORDERSMASK", 1, 12, 12, 3, 0, [](int, int x, int y) { Box(x, y, 12, 12, 2, Line, HintBack, HintBack); });
  BorderMask("MAINMENU", "BORDERSMASK", 1, 12, 12, 3, 0, [](int, int x, int y) { Box(x, y, 12, 12, 2, Line, Face, Face); });
  BorderMask("MENUITEM", "BORDERSMASK", 2, 12, 12, 3, 5 | 2, [](int f, int x, int y) {
    Box(x, y, 12, 12, 3, f == 0 ? Face : Accent, f == 0 ? Face : Accent, f == 0 ? Face : Accent);
  });
  BorderMask("SELECTION", "BORDERSMASK", 2, 12, 12, 3, 5, [](int, int x, int y) { Box(x, y, 12, 12, 2, Accent, Accent, Accent); });
  BorderMask("DIALOG", "BORDERSMASK", 2, 16, 16, 5, 0, [](int f, int x, int y) {
    Box(x, y, 16, 16, 4, f == 0 ? Line : Title, Window, Window);
  });
  BorderMask("FORM", "BORDERSMASK", 2, 16, 16, 5, 0, [](int f, int x, int y) {
    Box(x, y, 16, 16, 4, f == 0 ? Line : Title, Window, Window);
  });
  BorderMask("FORMTITLE", "BORDERSMASK", 2, 16, 16, 5, 5, [](int f, int x, int y) {
    const RGB c = f == 0 ? TitleInactive : Title;
    Box(x, y, 16, 16, 4, c, c, c);
    Fill(x, y + 8, 16, 8, c);  // square bottom corners: the title meets the frame below
  });
  BorderMask("DIALOGTITLE", "BORDERSMASK", 2, 16, 16, 5, 5, [](int f, int x, int y) {
    const RGB c = f == 0 ? TitleInactive : Title;
    Box(x, y, 16, 16, 4, c, c, c);
    Fill(x, y + 8, 16, 8, c);
  });
  BorderMask("FORM", "TITLEBAR", 2, 16, 16, 5, 5, [](int f, int x, int y) {
    const RGB c = f == 0 ? TitleInactive : Title;
    Fill(x, y, 16, 16, c);
  });
}

void DrawTabs() {
  // Tabs: normal, hot, selected; the selected tab joins the page (no line on the page side).
  const struct {
    const char* Section;
    int Side;  // 0 top, 1 bottom, 2 left, 3 right: where the page lies
  } tabs[] = {{"TABTOP", 0}, {"TABBOTTOM", 1}, {"TABLEFT", 2}, {"TABRIGHT", 3}};
  for (const auto& t : tabs)
    BorderMask(t.Section, "BORDERSMASK", 3, 20, 20, 4, 5, [&](int f, int x, int y) {
      const RGB face = f == 2 ? Face : (f == 1 ? AccentSoft : FaceLow);
      Box(x, y, 20, 20, 3, f == 2 ? Line : LineSoft, face, face);
      // Square the corners on the page side and open that edge for the selected tab.
      for (int k = 0; k < 20; ++k)
        for (int d = 0; d < 4; ++d) {
          const int px = t.Side == 2 ? x + 19 - d : (t.Side == 3 ? x + d : x + k);
          const int py = t.Side == 0 ? y + 19 - d : (t.Side == 1 ? y + d : y + k);
          const bool edge = d == 0;
          const bool side = (t.Side <= 1 ? (k == 0 || k == 19) : (k == 0 || k == 19));
          Put(px, py, side ? (f == 2 ? Line : LineSoft) : (edge && f != 2 ? Line : face));
        }
    });
  BorderMask("PAGECONTROL", "BORDERSMASK", 1, 12, 12, 2, 0, [](int, int x, int y) { Box(x, y, 12, 12, 1, Line, Face, Face); });
}

void DrawTrackAndProgress() {
  Region("TRACKBAR", "SLIDERCHANNEL", 2, 12, 4, [](int f, int x, int y) { Box(x, y, 12, 4, 1, f == 0 ? Line : Accent, Track, Track); });
  Region("TRACKBAR", "SLIDERMASK", 3, 11, 18, [](int f, int x, int y) {
    Box(x, y, 11, 18, 4, f == 0 ? Accent : AccentDark, f == 2 ? AccentDark : Accent, f == 2 ? AccentDark : Accent);
  });
  Region("TRACKBAR", "SLIDERVMASK", 3, 18, 11, [](int f, int x, int y) {
    Box(x, y, 18, 11, 4, f == 0 ? Accent : AccentDark, f == 2 ? AccentDark : Accent, f == 2 ? AccentDark : Accent);
  });
  Region("TRACKBAR", "TICKHORZ", 1, 1, 4, [](int, int x, int y) { Fill(x, y, 1, 4, Thumb); });
  Region("TRACKBAR", "TICKVERT", 1, 4, 1, [](int, int x, int y) { Fill(x, y, 4, 1, Thumb); });
  BorderMask("GAUGE", "BORDERSMASK", 1, 12, 12, 3, 0, [](int, int x, int y) { Box(x, y, 12, 12, 2, LineSoft, Track, Track); });
  BorderMask("PROGRESSH", "BORDERSMASK", 1, 12, 12, 3, 5, [](int, int x, int y) { Box(x, y, 12, 12, 2, AccentDark, Accent, AccentDark); });
  BorderMask("PROGRESSV", "BORDERSMASK", 1, 12, 12, 3, 5, [](int, int x, int y) { Box(x, y, 12, 12, 2, AccentDark, Accent, AccentDark); });
}

// ---- Options.dat ----
struct TSection {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Keys;
};

std::string Colour(RGB c) { return std::to_string(TColorOf(c)); }

std::vector<TSection> Sections() {
  auto sec = [](std::string name, RGB color, RGB font, RGB hot, RGB hotFont, int states = 3) {
    return TSection{std::move(name),
                    {{"STATES", std::to_string(states)}, {"COLOR", Colour(color)}, {"FONTCOLOR", Colour(font)},
                     {"HOTCOLOR", Colour(hot)}, {"HOTFONTCOLOR", Colour(font == White ? White : hotFont)},
                     {"TRANSPARENCY", "0"}}};
  };
  auto child = [](std::string name, std::string parent) { return TSection{std::move(name), {{"PARENTCLASS", std::move(parent)}}}; };
  std::vector<TSection> s;
  TSection g{"GLOBALINFO",
             {{"VERSION", "8"},
              {"AUTHOR", "Orvalin"},
              {"DESCRIPTION", "Светлая спокойная тема Orvalin"},
              {"MASTERBITMAP", "MASTER.BMP"},
              {"TITLEHEIGHT", "30"},
              {"MAXHEIGHT", "28"},
              {"BORDERWIDTH", "4"},
              {"FORMOFFSET", "4"},
              {"BORDERCOLOR", Colour(Line)},
              {"BISPACE", "0"},
              {"BIVALIGN", "0"},
              {"BIRIGHT", "2"},
              {"BITOP", "3"},
              {"COLOR", Colour(Window)},
              {"FONTCOLOR", Colour(Text)},
              {"HOTCOLOR", Colour(Face)},
              {"HOTFONTCOLOR", Colour(Text)},
              {"STATES", "2"}}};
  s.push_back(g);
  s.push_back(sec("FORM", Window, Text, Window, Text, 2));
  s.push_back(sec("DIALOG", Window, Text, Window, Text, 2));
  s.push_back(sec("FORMTITLE", TitleInactive, White, Title, White, 2));
  s.push_back(sec("DIALOGTITLE", TitleInactive, White, Title, White, 2));
  s.push_back(sec("CAPTION", TitleInactive, White, Title, White, 2));
  s.push_back(sec("MENULINE", Window, Text, AccentSoft, Text, 2));
  s.push_back(sec("MDIAREA", Track, Text, Track, Text, 1));
  s.push_back(sec("MAINMENU", Face, Text, Face, Text, 1));
  s.push_back(sec("MENUITEM", Face, Text, Accent, White, 2));
  s.push_back(sec("ICOLINE", FaceLow, Text, FaceLow, Text, 1));
  s.push_back(sec("DIVIDERV", Face, Muted, Face, Muted, 1));
  s.push_back(sec("MENUCAPTION", FaceLow, Muted, FaceLow, Muted, 1));
  s.push_back(sec("SELECTION", Accent, White, AccentDark, White, 2));
  for (const char* n : {"SCROLLBAR1H", "SCROLLBAR1V"}) s.push_back(sec(n, Track, Text, LineSoft, Text));
  s.push_back(child("SCROLLBAR2H", "SCROLLBAR1H"));
  s.push_back(child("SCROLLBAR2V", "SCROLLBAR1V"));
  // Thumbs darken when hot: their text colour turns white there.
  for (const char* n : {"SCROLLSLIDERH", "SCROLLSLIDERV"}) {
    s.push_back(sec(n, Thumb, Text, ThumbHot, Text));
    for (auto& kv : s.back().Keys)
      if (kv.first == "HOTFONTCOLOR") kv.second = Colour(White);
  }
  for (const char* n : {"SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLBTNTOP", "SCROLLBTNBOTTOM"})
    s.push_back(sec(n, Track, Text, LineSoft, Text));
  s.push_back(sec("EDIT", Face, Text, Face, Text, 2));
  s.push_back(sec("COMBOBOX", Face, Text, Face, Text));
  s.push_back(sec("COMBOBTN", FaceLow, Text, AccentSoft, Text));
  s.push_back(sec("COLHEADER", FaceLow, Text, AccentSoft, Text));
  s.push_back(sec("UPDOWNBTN", FaceLow, Text, AccentSoft, Text));
  s.push_back(sec("BUTTON", FaceLow, Text, AccentSoft, Text));
  s.push_back(sec("BUTTON_HUGE", FaceLow, Text, AccentSoft, Text));
  s.push_back(sec("CHECKBOX", Window, Text, Window, Text, 2));
  s.push_back(child("RADIOBUTTON", "CHECKBOX"));
  s.push_back(sec("GROUPBOX", Window, Text, Window, Text, 1));
  s.push_back(sec("SPEEDBUTTON", Window, Text, AccentSoft, Text));
  s.back().Keys.push_back({"PARENTCLASS", "TOOLBUTTON"});
  s.push_back(child("SPEEDBUTTON_SMALL", "SPEEDBUTTON"));
  s.push_back(sec("TOOLBUTTON", Window, Text, AccentSoft, Text));
  s.push_back(sec("WEBBUTTON", Window, AccentDark, Window, AccentDark, 2));
  s.push_back(sec("PANEL", Window, Text, Window, Text, 1));
  s.push_back(sec("PANEL_LOW", Sunken, Text, Sunken, Text, 1));
  s.push_back(sec("BAR", Window, Text, Window, Text, 1));
  s.push_back(sec("BARTITLE", Track, Text, Track, Text, 1));
  s.push_back(sec("TOOLBAR", Window, Text, Window, Text, 1));
  s.push_back(child("DRAGBAR", "TOOLBAR"));
  s.push_back(sec("SPLITTER", Window, Text, LineSoft, Text, 2));
  s.push_back(sec("TABSHEET", Face, Text, Face, Text, 1));
  s.push_back(sec("STATUSBAR", Track, Text, Track, Text, 1));
  s.push_back(sec("PAGECONTROL", Face, Text, Face, Text, 1));
  for (const char* n : {"PAGECONTROLBOTTOM", "PAGECONTROLLEFT", "PAGECONTROLRIGHT"}) s.push_back(child(n, "PAGECONTROL"));
  for (const char* n : {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"}) s.push_back(sec(n, FaceLow, Text, AccentSoft, Text));
  s.push_back(sec("TB_BTN", Window, Text, AccentSoft, Text));
  s.back().Keys.push_back({"PARENTCLASS", "TOOLBUTTON"});
  s.push_back(child("TB_MENUBTN", "TB_BTN"));
  s.push_back(sec("TB_TAB", FaceLow, Text, AccentSoft, Text));
  s.back().Keys.push_back({"PARENTCLASS", "TABTOP"});
  s.push_back(sec("TRACKBAR", Window, Text, Window, Text, 2));
  s.push_back(sec("GAUGE", Track, Text, Track, Text, 1));
  s.push_back(sec("PROGRESSH", Accent, White, Accent, White, 1));
  s.push_back(sec("PROGRESSV", Accent, White, Accent, White, 1));
  s.push_back(sec("HINT", HintBack, Text, HintBack, Text, 1));
  // Forms and dialogs keep one plain background whether active or not: activation repaints only
  // the frame, so a client painted in one state must still be right in the other.
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skingen FOLDER\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  Master.SetSize(AtlasWidth, 512, Px(Magenta));
  DrawButtons();
  DrawInputs();
  DrawChecks();
  DrawTitleButtons();
  DrawGrips();
  DrawScrollBars();
  DrawContainers();
  DrawTabs();
  DrawTrackAndProgress();
  // Keep the bitmap no taller than what was used.
  TkBitmap32 used(AtlasWidth, ShelfY + ShelfH);
  skin::CopyRect(used, 0, 0, Master, TRect(0, 0, AtlasWidth, ShelfY + ShelfH));

  std::vector<TSection> secs = Sections();
  for (const auto& it : Items) {
    bool placed = false;
    for (auto& s : secs)
      if (s.Name == it.Section) s.Keys.push_back({it.Key, it.Value}), placed = true;
    if (!placed) {
      std::fprintf(stderr, "skingen: no section %s for %s\n", it.Section.c_str(), it.Key.c_str());
      return 1;
    }
  }
  std::string text = "; Generated by tools/skingen/skingen.cpp; do not edit by hand.\r\n";
  for (const auto& s : secs) {
    text += "[" + s.Name + "]\r\n";
    for (const auto& [k, v] : s.Keys) text += k + "=" + v + "\r\n";
    text += "\r\n";
  }
  if (!tools::WriteOutputFile("skingen", out + "Options.dat", text) ||
      !tools::WriteOutputFile("skingen", out + "MASTER.BMP", skin::EncodeBmp24(used)))
    return 1;
  return 0;
}
