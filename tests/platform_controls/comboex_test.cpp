// "ComboBoxEx32": items with images and indents, selection by mouse and keys, the drop-down,
// the edit of the CBS_DROPDOWN style and the notifications its parent receives.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform_controls/fixture.h"

namespace {

// ExNotes and the notification checks compare against this id, since the parent must see the outer
// control's id and not that of an inner part.
constexpr int kId = 21;

// Square images of one solid colour each, so painted pixels tell which image is where.
class TSolidImages : public TImageListSource {
 public:
  // Make gives item i image i, so Colours[i] is also the colour to look for when searching for
  // item i. The last colour doubles as the selected image of item 0.
  std::vector<COLORREF> Colours{RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(255, 0, 255)};
  int ImageWidth() const override { return 16; }
  int ImageHeight() const override { return 16; }
  int ImageCount() const override { return int(Colours.size()); }
  // The unnamed flag is ignored, so an image keeps its exact colour in any state and pixels can be
  // compared for equality.
  void DrawImage(HDC dc, int index, int x, int y, bool) const override {
    HBRUSH b = CreateSolidBrush(Colours[size_t(index)]);
    RECT r{x, y, x + 16, y + 16};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
};

// COLORREF keeps red in its low byte, while the window image is compared as 0xRRGGBB: RGB(255, 0,
// 0) is 0x0000FF and becomes 0xFF0000 here.
uint32_t Px(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

// Records what the control tells its parent in two ways: WM_NOTIFY through the handler set in
// SetUp, kept in Notifies, ItemNotes and LastEnd, and WM_COMMAND through the message log, read
// back by ExNotes. Tests clear the log or the vectors just before the action whose notifications
// they compare.
class ComboExTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // Returning false leaves the message to its usual handling; returning true answers it with *r.
    // The lambda holds this, so TearDown removes it before the fixture goes away.
    Log().Handler = [this](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
      if (h != Parent || m != WM_NOTIFY) return false;
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      Notifies.push_back({hdr->code, int(hdr->idFrom), hdr->hwndFrom});
      if (hdr->code == CBEN_INSERTITEM || hdr->code == CBEN_DELETEITEM) {
        // The notification structures begin with their NMHDR, so the same LPARAM can be read as
        // the larger type once the code is known.
        auto* nm = reinterpret_cast<NMCOMBOBOXEXA*>(l);
        ItemNotes.push_back({hdr->code, int(nm->ceItem.iItem), nm->ceItem.lParam});
      }
      if (hdr->code == CBEN_ENDEDIT) {
        // Copied by value, because the sender's structure need not outlive the notification.
        LastEnd = *reinterpret_cast<NMCBEENDEDITA*>(l);
        *r = RefuseEdit;
        return true;
      }
      return false;
    };
  }
  void TearDown() override {
    Log().Handler = nullptr;
    ControlTest::TearDown();
  }
  // Without items the control gets no image list either, so tests that pass false see only the
  // insertions they make themselves.
  HWND Make(DWORD style, bool withItems = true) {
    HWND c = Child("ComboBoxEx32", "", style | WS_TABSTOP, 10, 10, 200, 26, kId);
    if (withItems) {
      SendMessageA(c, CBEM_SETIMAGELIST, 0, LPARAM(&Images));
      const char* names[] = {"Рабочий стол", "Компьютер", "Диск C:", "Документы"};
      // Item 0 has selected image 3 and the others none (-1); the indents are 0, 0, 2, 1 and the
      // data 100 to 103. The drawing tests depend on these values.
      for (int i = 0; i < 4; ++i) Insert(c, -1, names[i], i, i == 0 ? 3 : -1, i == 2 ? 2 : i == 3 ? 1 : 0, 100 + i);
    }
    PumpMessagesUntilIdle();
    return c;
  }
  static LRESULT Insert(HWND c, int at, const char* text, int image, int sel, int indent, LPARAM data) {
    COMBOBOXEXITEMA it;
    // The mask says which fields count. The overlay is left out, so tests that want one set it
    // later with CBEM_SETITEM.
    it.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT | CBEIF_LPARAM;
    it.iItem = at;
    it.pszText = const_cast<char*>(text);
    it.iImage = image;
    it.iSelectedImage = sel;
    it.iIndent = indent;
    it.lParam = data;
    return SendMessageA(c, CBEM_INSERTITEM, 0, LPARAM(&it));
  }
  static HWND Inner(HWND c) { return reinterpret_cast<HWND>(SendMessageA(c, CBEM_GETCOMBOCONTROL, 0, 0)); }
  // The list belongs to the inner combo box, so it is asked for there and not at the ComboBoxEx.
  static HWND ListOf(HWND c) {
    COMBOBOXINFO info;
    GetComboBoxInfo(Inner(c), &info);
    return info.hwndList;
  }
  // CBN_ codes the parent received from the ComboBoxEx itself (its id and its handle).
  std::vector<UINT> ExNotes(HWND c) {
    // This reads the log since it was last cleared, so an exact comparison needs a Log().Clear()
    // right before the action.
    std::vector<UINT> out;
    for (auto& e : Log().Entries)
      if (e.Hwnd == Parent && e.Msg == WM_COMMAND && reinterpret_cast<HWND>(e.LParam) == c) {
        EXPECT_EQ(LOWORD(e.WParam), kId);
        out.push_back(HIWORD(e.WParam));
      }
    return out;
  }
  std::vector<UINT> NotifyCodes() const {
    std::vector<UINT> out;
    for (auto& n : Notifies) out.push_back(n.Code);
    return out;
  }
  static bool Has(const std::vector<UINT>& v, UINT code) { return std::find(v.begin(), v.end(), code) != v.end(); }
  // The first column in row y of a window's image that has the colour, or -1.
  static int FirstColumn(HWND top, int y, COLORREF c) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // -2 means the image could not be read or has no such row. Keeping it apart from -1 makes a
    // check for an absent colour fail when nothing was examined.
    if (!ReadWindowImage(top, &px, &w, &h) || y < 0 || y >= h) return -2;
    for (int x = 0; x < w; ++x)
      if ((px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) == Px(c)) return x;
    return -1;
  }
  // A point of a child control in its top-level window's image.
  POINT InTop(HWND h, int x, int y) {
    // Goes through screen coordinates, because the image starts at the window's corner, frame
    // included, while x and y count from the child's client area.
    POINT p{x, y};
    ClientToScreen(h, &p);
    RECT wr;
    GetWindowRect(Parent, &wr);
    return POINT{p.x - wr.left, p.y - wr.top};
  }

  struct TNotify {
    UINT Code;
    int Id;
    HWND From;
  };
  struct TItemNote {
    UINT Code;
    int Index;
    LPARAM Data;
  };
  // The control is handed the address of this member, so it has to live as long as the fixture and
  // not just during Make.
  TSolidImages Images;
  std::vector<TNotify> Notifies;
  std::vector<TItemNote> ItemNotes;
  NMCBEENDEDITA LastEnd;
  // The handler's answer to CBEN_ENDEDIT: 0 accepts the typed text, anything else refuses it.
  LRESULT RefuseEdit = 0;
};

TEST_F(ComboExTest, ItemFieldsRoundTripByMaskBit) {
  HWND c = Make(CBS_DROPDOWNLIST, false);
  ASSERT_EQ(Insert(c, -1, "первый", 1, 2, 3, 77), 0);
  ASSERT_EQ(Insert(c, 0, "нулевой", 0, 0, 0, 5), 0);  // inserted before
  ASSERT_EQ(Insert(c, 9, "последний", 0, 0, 0, 6), 2);  // past the end appends
  EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 3);

  // every field can be changed alone: the others keep their values
  struct TCase {
    UINT Mask;
    // A pointer to member lets one loop write and read back whichever field the mask bit stands
    // for.
    int COMBOBOXEXITEMA::*Field;
  } cases[] = {{CBEIF_IMAGE, &COMBOBOXEXITEMA::iImage},
               {CBEIF_SELECTEDIMAGE, &COMBOBOXEXITEMA::iSelectedImage},
               {CBEIF_OVERLAY, &COMBOBOXEXITEMA::iOverlay},
               {CBEIF_INDENT, &COMBOBOXEXITEMA::iIndent}};
  // Counts up so that the fields get different values: image 41, selected image 42, overlay 43,
  // indent 44. The full read below would then show two fields mixed up or one overwritten by a
  // later change.
  int value = 40;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Mask);
    COMBOBOXEXITEMA set;
    set.mask = k.Mask;
    set.iItem = 1;
    set.*k.Field = ++value;
    ASSERT_TRUE(SendMessageA(c, CBEM_SETITEM, 0, LPARAM(&set)));
    COMBOBOXEXITEMA got;
    got.mask = k.Mask;
    got.iItem = 1;
    ASSERT_TRUE(SendMessageA(c, CBEM_GETITEM, 0, LPARAM(&got)));
    EXPECT_EQ(got.*k.Field, value);
  }
  COMBOBOXEXITEMA set;
  set.mask = CBEIF_TEXT | CBEIF_LPARAM;
  set.iItem = 1;
  set.pszText = const_cast<char*>("другой");
  set.lParam = 1234;
  ASSERT_TRUE(SendMessageA(c, CBEM_SETITEM, 0, LPARAM(&set)));

  char buf[64] = {};
  COMBOBOXEXITEMA all;
  all.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT | CBEIF_LPARAM;
  all.iItem = 1;
  all.pszText = buf;
  all.cchTextMax = sizeof buf;
  ASSERT_TRUE(SendMessageA(c, CBEM_GETITEM, 0, LPARAM(&all)));
  EXPECT_STREQ(buf, "другой");
  EXPECT_EQ(all.iImage, 41);
  EXPECT_EQ(all.iSelectedImage, 42);
  EXPECT_EQ(all.iOverlay, 43);
  EXPECT_EQ(all.iIndent, 44);
  EXPECT_EQ(all.lParam, 1234);
  // the plain combo messages see the same items
  EXPECT_EQ(SendMessageA(c, CB_GETITEMDATA, 1, 0), 1234);
  // The length is in bytes: six Cyrillic letters count as 12 in UTF-8.
  EXPECT_EQ(SendMessageA(c, CB_GETLBTEXTLEN, 1, 0), LRESULT(strlen("другой")));
  EXPECT_EQ(SendMessageA(c, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("другой")), 1);

  // a short buffer gets a whole-character prefix
  char small[4] = {};
  COMBOBOXEXITEMA t;
  t.mask = CBEIF_TEXT;
  t.iItem = 1;
  t.pszText = small;
  t.cchTextMax = sizeof small;
  ASSERT_TRUE(SendMessageA(c, CBEM_GETITEM, 0, LPARAM(&t)));
  // Three bytes are left beside the terminator. The first letter takes two, and half of the second
  // would fit, but a split letter must not be returned.
  EXPECT_STREQ(small, "д");

  // Three items end at index 2, so this is the first index past the end.
  t.iItem = 3;
  EXPECT_FALSE(SendMessageA(c, CBEM_GETITEM, 0, LPARAM(&t)));
  t.iItem = -1;  // the edit part of a list with nothing chosen
  EXPECT_FALSE(SendMessageA(c, CBEM_GETITEM, 0, LPARAM(&t)));
  SendMessageA(c, CB_SETCURSEL, 1, 0);
  ASSERT_TRUE(SendMessageA(c, CBEM_GETITEM, 0, LPARAM(&all)));
  EXPECT_EQ(all.lParam, 1234);
}

TEST_F(ComboExTest, InsertAndDeleteTellTheParent) {
  HWND c = Make(CBS_DROPDOWNLIST, false);
  Insert(c, -1, "a", 0, 0, 0, 10);
  Insert(c, -1, "b", 0, 0, 0, 11);
  // The order is now a, c, b, which makes b the item at index 2 that is chosen next.
  Insert(c, 1, "c", 0, 0, 0, 12);
  SendMessageA(c, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(SendMessageA(c, CBEM_DELETEITEM, 0, 0), 2);  // the rest
  // A failed deletion must also stay silent: the list of notes below has no entry for it.
  EXPECT_EQ(SendMessageA(c, CBEM_DELETEITEM, 5, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);  // the chosen item moved up
  char buf[8];
  SendMessageA(c, CB_GETLBTEXT, 1, LPARAM(buf));
  EXPECT_STREQ(buf, "b");
  // Emptying reports from the last item back to the first, b at 1 and then c at 0, so each index
  // is still right when the parent reads it.
  SendMessageA(c, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 0);
  std::vector<std::tuple<UINT, int, LPARAM>> got;
  for (auto& n : ItemNotes) got.emplace_back(n.Code, n.Index, n.Data);
  EXPECT_EQ(got, (std::vector<std::tuple<UINT, int, LPARAM>>{{CBEN_INSERTITEM, 0, 10},
                                                             {CBEN_INSERTITEM, 1, 11},
                                                             {CBEN_INSERTITEM, 1, 12},
                                                             {CBEN_DELETEITEM, 0, 10},
                                                             {CBEN_DELETEITEM, 1, 11},
                                                             {CBEN_DELETEITEM, 0, 12}}));
  // The notes must name the ComboBoxEx itself, though an inner combo box does the work.
  for (auto& n : Notifies) {
    EXPECT_EQ(n.Id, kId);
    EXPECT_EQ(n.From, c);
  }
}

TEST_F(ComboExTest, MouseOpensTheListAndPicksAnItem) {
  HWND c = Make(CBS_DROPDOWNLIST);
  Log().Clear();
  Click(At(c, 40, 12));
  EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  ASSERT_TRUE(IsWindowVisible(ListOf(c)));
  RECT r;
  SendMessageA(ListOf(c), LB_GETITEMRECT, 2, LPARAM(&r));
  // The item rectangle is in the list's client coordinates; three pixels below its top is well
  // inside item 2.
  Click(At(ListOf(c), 60, r.top + 3));
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(c), "Диск C:");
  // The order matters to parents: the list is already closed when CBN_SELCHANGE arrives.
  EXPECT_EQ(ExNotes(c), (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  // a second click on the face closes the list it opened without a choice
  Click(At(c, 40, 12));
  // The click above opened the list again; clearing here leaves just the notifications of the
  // closing click.
  Log().Clear();
  Click(At(c, 40, 12));
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(ExNotes(c), (std::vector<UINT>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboExTest, KeysStepOpenChooseAndCancel) {
  // Both styles must react to the keys alike, although with CBS_DROPDOWN the focus sits in the
  // edit.
  for (DWORD style : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN)}) {
    SCOPED_TRACE(style);
    HWND c = Make(style);
    SetFocus(c);
    Log().Clear();
    // Nothing is chosen at first, so the step down lands on item 0.
    Key(VK_DOWN);  // closed: the selection moves at once
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Text(c), "Рабочий стол");
    EXPECT_TRUE(Has(ExNotes(c), CBN_SELCHANGE));
    Key(VK_F4);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    Key(VK_DOWN);
    // The highlight had moved to item 1 in the open list; Escape drops it and item 0 stays chosen.
    Key(VK_ESCAPE);  // cancelled: the selection stays
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 0);
    Chord(VK_MENU, VK_DOWN);
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    Key(VK_DOWN);
    // Two steps from item 0 highlight item 2, which Return then takes.
    Key(VK_DOWN);
    Log().Clear();
    Key(VK_RETURN);
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(c), "Диск C:");
    EXPECT_EQ(ExNotes(c), (std::vector<UINT>{CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
    // The next style puts its control at the same place with the same id, so this one must be gone
    // first.
    DestroyWindow(c);
  }
}

TEST_F(ComboExTest, ListItemsShowTheirImageAfterTheirIndent) {
  HWND c = Make(CBS_DROPDOWNLIST);
  SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
  PumpMessagesUntilIdle();
  HWND list = ListOf(c);
  RECT wr, cr;
  GetWindowRect(list, &wr);
  POINT origin{0, 0};
  ClientToScreen(list, &origin);
  // The list is a top-level window here with an image of its own. dx and dy are the thickness of
  // its frame, which leads from client to image coordinates.
  int dx = origin.x - wr.left, dy = origin.y - wr.top;
  auto imageX = [&](int item) {
    RECT r;
    SendMessageA(list, LB_GETITEMRECT, WPARAM(item), LPARAM(&r));
    // Searches the row through the middle of the item for the item's own image. Nothing is chosen,
    // so item 0 shows image 0 and not its selected image 3.
    return FirstColumn(list, dy + (r.top + r.bottom) / 2, Images.Colours[size_t(item)]) - dx;
  };
  GetClientRect(list, &cr);
  int x0 = imageX(0);
  ASSERT_GE(x0, 0);
  EXPECT_LT(x0, 6);
  EXPECT_EQ(imageX(1), x0);                               // indent 0, own image
  // Indents are compared with the position of item 0, so the list's own left margin drops out.
  EXPECT_EQ(imageX(2), x0 + 2 * CBE_INDENT_PIXELS);       // indent 2
  EXPECT_EQ(imageX(3), x0 + 1 * CBE_INDENT_PIXELS);       // indent 1
  SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboExTest, FaceShowsTheSelectedImageUnlessTurnedOff) {
  HWND c = Make(CBS_DROPDOWNLIST);
  SendMessageA(c, CB_SETCURSEL, 0, 0);  // image 0, selected image 3
  PumpMessagesUntilIdle();
  // Row 13 is the middle of the control's 26 pixels.
  POINT mid = InTop(c, 0, 13);
  int x = FirstColumn(Parent, mid.y, Images.Colours[3]);
  ASSERT_GE(x, 0);
  EXPECT_LT(x - InTop(c, 0, 0).x, 12);  // at the left, not indented
  // The whole row is searched, so image 0 may not appear anywhere beside the selected one.
  EXPECT_EQ(FirstColumn(Parent, mid.y, Images.Colours[0]), -1);
  // an item with no selected image shows its image there
  SendMessageA(c, CB_SETCURSEL, 1, 0);
  PumpMessagesUntilIdle();
  EXPECT_GE(FirstColumn(Parent, mid.y, Images.Colours[1]), 0);
  // the overlay is drawn over the item's image
  COMBOBOXEXITEMA ov;
  ov.mask = CBEIF_OVERLAY;
  ov.iItem = 1;
  ov.iOverlay = 2;
  SendMessageA(c, CBEM_SETITEM, 0, LPARAM(&ov));
  // Nothing is invalidated by hand: changing the chosen item has to repaint the face by itself.
  PumpMessagesUntilIdle();
  EXPECT_GE(FirstColumn(Parent, mid.y, Images.Colours[2]), 0);
  // The images are solid and of equal size, so the overlay hides the item's image completely.
  EXPECT_EQ(FirstColumn(Parent, mid.y, Images.Colours[1]), -1);
  // A zero mask in wParam applies the style word as a whole.
  SendMessageA(c, CBEM_SETEXSTYLE, 0, CBES_EX_NOEDITIMAGE);
  EXPECT_EQ(SendMessageA(c, CBEM_GETEXSTYLE, 0, 0), LRESULT(CBES_EX_NOEDITIMAGE));
  InvalidateRect(Inner(c), nullptr, TRUE);
  PumpMessagesUntilIdle();
  EXPECT_EQ(FirstColumn(Parent, mid.y, Images.Colours[2]), -1);
}

TEST_F(ComboExTest, DropDownStyleEditsBesideTheImage) {
  HWND c = Make(CBS_DROPDOWN);
  HWND edit = reinterpret_cast<HWND>(SendMessageA(c, CBEM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetParent(edit), Inner(c));
  RECT er;
  GetWindowRect(edit, &er);
  POINT left{0, 0};
  ClientToScreen(c, &left);
  EXPECT_GE(er.left - left.x, Images.ImageWidth());  // the image keeps its place beside the edit
  SendMessageA(c, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(Text(edit), "Компьютер");
  // Text put in by a selection is not an edit; only typing sets this flag, as checked below.
  EXPECT_FALSE(SendMessageA(c, CBEM_HASEDITCHANGED, 0, 0));

  SetFocus(c);
  // Focus given to the outer control is passed on to the edit.
  EXPECT_EQ(GetFocus(), edit);
  Log().Clear();
  // Drops the CBEN_BEGINEDIT that came with the focus, which is why the sequence compared further
  // down starts with an end.
  Notifies.clear();
  // Selects the old caption, so the first typed letter replaces it.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  Key('D', "д");
  Key('I', "и");
  Key('S', "с");
  Key('K', "к");
  EXPECT_EQ(Text(c), "диск");
  EXPECT_TRUE(SendMessageA(c, CBEM_HASEDITCHANGED, 0, 0));
  EXPECT_TRUE(Has(ExNotes(c), CBN_EDITCHANGE));
  // Escape ends editing and shows the chosen item again
  Key(VK_ESCAPE);
  EXPECT_EQ(Text(c), "Компьютер");
  EXPECT_EQ(LastEnd.iWhy, CBENF_ESCAPE);
  EXPECT_TRUE(LastEnd.fChanged);
  // The notification carries the typed text, although the edit shows the chosen caption again
  // afterwards.
  EXPECT_STREQ(LastEnd.szText, "диск");

  // Enter with the caption of an item chooses it (captions match without regard to case)
  SendMessageA(edit, EM_SETSEL, 0, -1);
  // The text argument is what gets typed; the key code is the same for all seven characters.
  for (const char* ch : {"д", "и", "с", "к", " ", "c", ":"}) Key('X', ch);
  Log().Clear();
  Key(VK_RETURN);
  EXPECT_EQ(LastEnd.iWhy, CBENF_RETURN);
  EXPECT_EQ(LastEnd.iNewSelection, 2);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(c), "Диск C:");
  // The list was never open, so neither CBN_SELENDOK nor CBN_CLOSEUP belongs here.
  EXPECT_EQ(ExNotes(c), (std::vector<UINT>{CBN_SELCHANGE}));
  EXPECT_FALSE(SendMessageA(c, CBEM_HASEDITCHANGED, 0, 0));

  // a parent that refuses the text gets the selection's caption back
  RefuseEdit = 1;
  Key('Z', "я");
  Key(VK_RETURN);
  EXPECT_EQ(Text(c), "Диск C:");
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);

  // editing began with the focus; each end is followed by a new beginning when typing resumes
  EXPECT_EQ(NotifyCodes(), (std::vector<UINT>{CBEN_ENDEDIT, CBEN_BEGINEDIT, CBEN_ENDEDIT, CBEN_BEGINEDIT, CBEN_ENDEDIT}));
  // leaving the control ends the editing too
  HWND other = Child("BUTTON", "x", 0, 300, 10, 60, 24, 5);
  Notifies.clear();
  Key('Z', "ю");
  SetFocus(other);
  PumpMessagesUntilIdle();
  EXPECT_EQ(NotifyCodes(), (std::vector<UINT>{CBEN_BEGINEDIT, CBEN_ENDEDIT}));
  EXPECT_EQ(LastEnd.iWhy, CBENF_KILLFOCUS);
}

TEST_F(ComboExTest, DropDownStyleFaceClickEditsAndButtonOpens) {
  HWND c = Make(CBS_DROPDOWN);
  HWND edit = reinterpret_cast<HWND>(SendMessageA(c, CBEM_GETEDITCONTROL, 0, 0));
  COMBOBOXINFO info;
  // rcButton is in the inner combo box's client coordinates. The clicks below use it with the
  // outer control, so they count on the two sharing their left edge.
  ASSERT_TRUE(GetComboBoxInfo(Inner(c), &info));
  Click(At(c, 4, 12));  // the image part only focuses the edit
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  // Typing gives the edit something to end when the list opens; its notifications are cleared
  // before the click.
  Key('A', "ф");
  Log().Clear();
  Notifies.clear();
  Click(At(c, (info.rcButton.left + info.rcButton.right) / 2, 12));
  EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(LastEnd.iWhy, CBENF_DROPDOWN);  // opening the list ends the typing first
  EXPECT_EQ(NotifyCodes(), (std::vector<UINT>{CBEN_ENDEDIT}));
  Click(At(c, (info.rcButton.left + info.rcButton.right) / 2, 12));
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  // Closing with the button cancels, so no CBN_SELCHANGE may follow.
  EXPECT_EQ(ExNotes(c), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboExTest, PartsAskTheirColoursAsTheComboBoxEx) {
  HWND c = Make(CBS_DROPDOWN);
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  std::vector<HWND> askedFor;
  // The fixture's handler is kept and called for the other messages, so notifications are still
  // recorded.
  auto notify = Log().Handler;
  Log().Handler = [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    if (h == Parent && (m == WM_CTLCOLOREDIT || m == WM_CTLCOLORLISTBOX)) {
      // For the WM_CTLCOLOR messages lParam is the window asking, which must be the ComboBoxEx, as
      // a parent knows neither the edit nor the list.
      askedFor.push_back(reinterpret_cast<HWND>(l));
      SetBkColor(reinterpret_cast<HDC>(w), RGB(0, 200, 0));
      *r = LRESULT(green);
      return true;
    }
    return notify(h, m, w, l, r);
  };
  HWND edit = reinterpret_cast<HWND>(SendMessageA(c, CBEM_GETEDITCONTROL, 0, 0));
  InvalidateRect(edit, nullptr, TRUE);
  SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
  PumpMessagesUntilIdle();
  ASSERT_FALSE(askedFor.empty());
  for (HWND a : askedFor) EXPECT_EQ(a, c);
  RECT er;
  GetClientRect(edit, &er);
  // FirstColumn takes just the row from this point; green anywhere in that row of the parent's
  // image passes.
  POINT p = InTop(edit, er.right - 3, er.bottom / 2);
  EXPECT_GE(FirstColumn(Parent, p.y, RGB(0, 200, 0)), 0);
  HWND list = ListOf(c);
  RECT lr;
  GetClientRect(list, &lr);
  RECT wr;
  GetWindowRect(list, &wr);
  POINT lp{lr.right - 3, lr.bottom - 2};
  ClientToScreen(list, &lp);
  EXPECT_GE(FirstColumn(list, lp.y - wr.top, RGB(0, 200, 0)), 0);
  SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
  // The replacement refers to locals of this test, so it must not outlive them. The brush is
  // deleted after that, once no handler can return it.
  Log().Handler = notify;
  DeleteObject(green);
}

// A parent may destroy the control while it is being told something: nothing is touched after.
TEST_F(ComboExTest, ParentDestroyingTheControlInANotification) {
  // Code is the notification during which the control is destroyed, Trigger the action that causes
  // it.
  struct TCase {
    UINT Code;
    std::function<void(HWND)> Trigger;
  } cases[] = {
      {CBEN_DELETEITEM, [](HWND c) { SendMessageA(c, CB_RESETCONTENT, 0, 0); }},
      {CBEN_ENDEDIT, [](HWND) { Key('A', "ы"); Key(VK_RETURN); }},
      {CBEN_BEGINEDIT, [](HWND c) { SetFocus(c); }},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(int(k.Code));
    HWND c = Make(CBS_DROPDOWN);
    // Typing can be ended only after it began, so this case takes the focus beforehand. In the
    // CBEN_BEGINEDIT case taking the focus is the trigger itself and must wait for the handler.
    if (k.Code == CBEN_ENDEDIT) SetFocus(c);
    auto notify = Log().Handler;
    Log().Handler = [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
      // The IsWindow test keeps a later notification from the same control from destroying it
      // twice.
      if (h == Parent && m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == k.Code &&
          reinterpret_cast<NMHDR*>(l)->hwndFrom == c && IsWindow(c))
        DestroyWindow(c);
      return notify(h, m, w, l, r);
    };
    k.Trigger(c);
    PumpMessagesUntilIdle();
    EXPECT_FALSE(IsWindow(c));
    Log().Handler = notify;
    // Moves the focus to a window that still exists, so the next control starts without it.
    SetFocus(Parent);
  }
}

TEST_F(ComboExTest, SimpleStyleKeepsItsListOpenUnderTheEdit) {
  // The height of 120 includes the list, which stands open below the edit in this style.
  HWND c = Child("ComboBoxEx32", "", CBS_SIMPLE | WS_TABSTOP, 10, 10, 200, 120, kId);
  SendMessageA(c, CBEM_SETIMAGELIST, 0, LPARAM(&Images));
  for (int i = 0; i < 3; ++i) Insert(c, -1, i == 0 ? "один" : i == 1 ? "два" : "три", i, -1, i, 0);
  PumpMessagesUntilIdle();
  HWND list = ListOf(c);
  HWND edit = reinterpret_cast<HWND>(SendMessageA(c, CBEM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(IsWindowVisible(list));
  // With this style the list is a child and not a popup, so its pixels are looked for in the
  // parent's image below.
  EXPECT_EQ(GetParent(list), Inner(c));
  RECT r;
  SendMessageA(list, LB_GETITEMRECT, 2, LPARAM(&r));
  Log().Clear();
  // Item 2 is chosen by a click although no list drops down.
  Click(At(list, 60, r.top + 3));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(edit), "три");
  std::vector<UINT> n = ExNotes(c);
  EXPECT_TRUE(Has(n, CBN_SELCHANGE));
  // items are painted with their images there too, indented
  RECT wr;
  GetWindowRect(Parent, &wr);
  POINT row{60, (r.top + r.bottom) / 2};
  ClientToScreen(list, &row);
  int x2 = FirstColumn(Parent, row.y - wr.top, Images.Colours[2]);
  SendMessageA(list, LB_GETITEMRECT, 0, LPARAM(&r));
  row = POINT{60, (r.top + r.bottom) / 2};
  ClientToScreen(list, &row);
  int x0 = FirstColumn(Parent, row.y - wr.top, Images.Colours[0]);
  ASSERT_GE(x0, 0);
  // Both columns come from the same image, so the list's position cancels out and the indents 2
  // and 0 alone make the difference.
  EXPECT_EQ(x2 - x0, 2 * CBE_INDENT_PIXELS);
}

}  // namespace
