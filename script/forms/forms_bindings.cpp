// Binding module of the window classes: modal-result, cursor, border-style and virtual-key
// constants, the layout and style enumerations, controls and forms with the members that are not
// published properties, their events, and the running application as the object Application.
#include "script/forms/forms_bindings.h"

#include <unistd.h>

#include "classlib/comboex.h"
#include "classlib/controls.h"
#include "classlib/datetimepicker.h"
#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/menus.h"
#include "classlib/stdctrls.h"
#include "classlib/timers.h"
#include "classlib/toolbar.h"
#include "script/binding_helpers.h"
#include "script/forms/event_adapters.h"
#include "script/graphics_bindings.h"

namespace {

using namespace scbind;

// One row of the constant table: the name as a script writes it and the number it stands for. The
// value is signed because the cursor constants run below zero.
struct TIntConst {
  const char* Name;
  int32_t Value;
};

// Plain integers for scripts, in four groups told apart by prefix: mr, cr, bs and VK_. Two names
// may share a number, as crSize and crSizeAll do with -22, so a value can't be turned back into
// one name. Key codes that run in sequence are not listed here; the constructor computes them.
const TIntConst kConsts[] = {
    {"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4}, {"mrIgnore", 5}, {"mrYes", 6}, {"mrNo", 7},
    {"mrAll", 8}, {"mrNoToAll", 9}, {"mrYesToAll", 10},
    {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4}, {"crSize", -22},
    {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10},
    {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15},
    {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22},
    {"bsNone", 0}, {"bsSingle", 1}, {"bsSizeable", 2}, {"bsDialog", 3}, {"bsToolWindow", 4}, {"bsSizeToolWin", 5},
    {"VK_RBUTTON", 2}, {"VK_CANCEL", 3}, {"VK_MBUTTON", 4}, {"VK_BACK", 8}, {"VK_TAB", 9}, {"VK_RETURN", 13},
    {"VK_SHIFT", 16}, {"VK_CONTROL", 17}, {"VK_MENU", 18}, {"VK_PAUSE", 19}, {"VK_CAPITAL", 20}, {"VK_ESCAPE", 27},
    {"VK_SPACE", 32}, {"VK_PRIOR", 33}, {"VK_NEXT", 34}, {"VK_END", 35}, {"VK_HOME", 36}, {"VK_LEFT", 37},
    {"VK_UP", 38}, {"VK_RIGHT", 39}, {"VK_DOWN", 40}, {"VK_INSERT", 45}, {"VK_DELETE", 46}, {"VK_HELP", 47},
    {"VK_LWIN", 91}, {"VK_RWIN", 92}, {"VK_APPS", 93},
};

const char* const kNumPad[] = {"VK_NUMPAD0", "VK_NUMPAD1", "VK_NUMPAD2", "VK_NUMPAD3", "VK_NUMPAD4",
                               "VK_NUMPAD5", "VK_NUMPAD6", "VK_NUMPAD7", "VK_NUMPAD8", "VK_NUMPAD9",
                               "VK_MULTIPLY", "VK_ADD", "VK_SEPARATOR", "VK_SUBTRACT", "VK_DECIMAL", "VK_DIVIDE"};

// The program's own file, as the system names it.
std::string ExeName() {
  // The buffer starts full of zeros because readlink writes no terminator of its own; the length
  // has to come from its return value.
  std::string Buf(4096, '\0');
  ssize_t N = readlink("/proc/self/exe", Buf.data(), Buf.size());
  // A failed call gives -1, so a script then reads an empty name instead of getting an exception.
  if (N <= 0) return std::string();
  // Cuts off the unused zeros: a path of 20 characters leaves a string of 20, not of 4096.
  Buf.resize(size_t(N));
  return Buf;
}

// The result of a script procedure. A handler has to return a Variant even where the script's
// declaration has no result, and an empty one fills that place.
Variant None() { return Variant(); }

// Holds no state of its own: the constructor does the whole job by writing into the script it is
// given.
class TFormsModule : public TscRTTIModule {
public:
  explicit TFormsModule(TscScript* S);
};

// Constants and enumerations go in first, then the classes with a base ahead of those that name it
// as parent. Parents such as TComponent, TPersistent and TCollection are not added here and have
// to be known to the script already.
TFormsModule::TFormsModule(TscScript* S) : TscRTTIModule(S) {
  // Kept ahead of the ClassInfoOf lookups further down, as are the similar calls before the date
  // picker, the tool bar and the extended combo box.
  RegisterStandardControls();
  for (const TIntConst& C : kConsts) S->AddConst(C.Name, "Integer", Variant(C.Value));
  for (int I = 0; I < 16; ++I) S->AddConst(kNumPad[I], "Integer", Variant(int32_t(96 + I)));
  // The function keys follow straight on from the numeric pad: VK_F1 is 112 and VK_F12 is 123.
  for (int I = 1; I <= 12; ++I) S->AddConst("VK_F" + std::to_string(I), "Integer", Variant(int32_t(111 + I)));
  S->AddConst("VK_NUMLOCK", "Integer", Variant(int32_t(144)));
  S->AddConst("VK_SCROLL", "Integer", Variant(int32_t(145)));

  // These types are plain integers, not enumerations, so that the bs constants of the table and
  // the ta constants below, which are registered as Integer, fit them. That also lets bsNone and
  // bsSingle serve both border types.
  for (const char* T : {"TFormBorderStyle", "TBorderStyle", "TAlignment", "TLeftRight"}) S->AddType(T, vkInteger);
  S->AddConst("taLeftJustify", "Integer", Variant(int32_t(0)));
  S->AddConst("taRightJustify", "Integer", Variant(int32_t(1)));
  // The centre comes last, not between left and right; the numbers follow the order of TAlignment
  // in the class library.
  S->AddConst("taCenter", "Integer", Variant(int32_t(2)));

  // The enumeration calls pass names without numbers, so the order of the names is what has to
  // agree with the native type. Add or move a name only together with the class library.
  // AddEnumSet is used where a script combines several values, as in [ssShift, ssCtrl].
  S->AddEnumSet("TShiftState", "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble");
  S->AddEnum("TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient");
  S->AddEnum("TMouseButton", "mbLeft, mbRight, mbMiddle");
  S->AddEnumSet("TAnchors", "akLeft, akTop, akRight, akBottom");
  S->AddEnum("TBevelCut", "bvNone, bvLowered, bvRaised, bvSpace");
  S->AddEnum("TTextLayout", "tlTop, tlCenter, tlBottom");
  S->AddEnum("TEditCharCase", "ecNormal, ecUpperCase, ecLowerCase");
  S->AddEnum("TScrollStyle", "ssNone, ssHorizontal, ssVertical, ssBoth");
  S->AddEnum("TComboBoxStyle", "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable");
  S->AddEnum("TCheckBoxState", "cbUnchecked, cbChecked, cbGrayed");
  S->AddEnum("TListBoxStyle", "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable");
  S->AddEnum("TWindowState", "wsNormal, wsMinimized, wsMaximized");
  S->AddEnum("TFormStyle", "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop");
  S->AddEnumSet("TBorderIcons", "biSystemMenu, biMinimize, biMaximize, biHelp");
  S->AddEnum("TPosition", "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter");
  S->AddEnum("TCloseAction", "caNone, caHide, caFree, caMinimize");
  S->AddEnum("TToolButtonStyle", "tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider");
  S->AddEnumSet("TEdgeBorders", "ebLeft, ebTop, ebRight, ebBottom");
  S->AddEnum("TEdgeStyle", "esNone, esRaised, esLowered");

  // One adapter serves the events whose handler takes only the sender. Events with further
  // parameters get an adapter of their own type, which has to match the native signature.
  const TscEventAdapterClass Notify = ScAdapter<TscNotifyEvent>();
  // Reused for one class after another. The members are added only when AddClass returned a class,
  // so a null result skips that block and the rest still runs.
  TscClassVariable* C;
  if ((C = S->AddClass(ClassInfoOf<TControl>(), "TComponent"))) {
    // The cast in the setter turns an object that is not a TWinControl into null, and SetParent is
    // then called with null. The type is given by name, so it can be used here before TWinControl
    // itself is added below.
    C->AddProperty("Parent", "TWinControl", SC_GET { return ObjValue(Self<TControl>(Obj)->Parent()); },
                   SC_SET { Self<TControl>(Obj)->SetParent(dynamic_cast<TWinControl*>(ScObject(V))); });
    // A form shows and hides through its own operations (activation, z-order), whichever
    // class the script reached it through.
    C->AddMethod("procedure Hide", SC_METHOD {
      if (auto* F = dynamic_cast<TCustomForm*>(Obj)) F->Hide();
      else Self<TControl>(Obj)->Hide();
      return None();
    });
    // Picks the operation the same way as Hide: the object's actual class decides, not the class
    // of the script's variable. A form held in a TControl variable still runs the form's Show,
    // while a button takes the else branch.
    C->AddMethod("procedure Show", SC_METHOD {
      if (auto* F = dynamic_cast<TCustomForm*>(Obj)) F->Show();
      else Self<TControl>(Obj)->Show();
      return None();
    });
    C->AddMethod("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)", SC_METHOD {
      Self<TControl>(Obj)->SetBounds(ARG(0).AsInteger(), ARG(1).AsInteger(), ARG(2).AsInteger(), ARG(3).AsInteger());
      return None();
    });
    // Bound at the root of the controls, so the classes below that descend from TControl need not
    // repeat these events. The resize query has its own adapter because its handler can change the
    // proposed size and refuse it.
    C->AddEvent("OnCanResize", ScAdapter<TscCanResizeEvent>());
    C->AddEvent("OnClick", Notify);
    C->AddEvent("OnDblClick", Notify);
    C->AddEvent("OnMouseDown", ScAdapter<TscMouseEvent>());
    C->AddEvent("OnMouseMove", ScAdapter<TscMouseMoveEvent>());
    C->AddEvent("OnMouseUp", ScAdapter<TscMouseEvent>());
    C->AddEvent("OnResize", Notify);
  }
  // Focus and keyboard members start at this level because only windowed controls take the focus;
  // labels and other TGraphicControl descendants stay without them.
  if ((C = S->AddClass(ClassInfoOf<TWinControl>(), "TControl"))) {
    C->AddMethod("procedure SetFocus", SC_METHOD {
      Self<TWinControl>(Obj)->SetFocus();
      return None();
    });
    C->AddEvent("OnEnter", Notify);
    C->AddEvent("OnExit", Notify);
    C->AddEvent("OnKeyDown", ScAdapter<TscKeyEvent>());
    C->AddEvent("OnKeyPress", ScAdapter<TscKeyPressEvent>());
    C->AddEvent("OnKeyUp", ScAdapter<TscKeyEvent>());
  }
  // Classes added without members still matter: they give scripts the type name and the place in
  // the hierarchy, through which the parent's members are found.
  S->AddClass(ClassInfoOf<TCustomControl>(), "TWinControl");
  S->AddClass(ClassInfoOf<TGraphicControl>(), "TControl");
  S->AddClass(ClassInfoOf<TGroupBox>(), "TWinControl");
  S->AddClass(ClassInfoOf<TLabel>(), "TControl");
  // Edits report their text changes; the program's dialogs react to them.
  for (TClass Edit : {ClassInfoOf<TEdit>(), ClassInfoOf<TMemo>()})
    if ((C = S->AddClass(Edit, "TWinControl"))) C->AddEvent("OnChange", Notify);
  if ((C = S->AddClass(ClassInfoOf<TCustomComboBox>(), "TWinControl"))) {
    // Can be written as well as read, so a script can open or close the list itself; the date
    // picker's property of the same name is read only.
    C->AddProperty("DroppedDown", "Boolean", SC_GET { return Variant(Self<TCustomComboBox>(Obj)->DroppedDown()); },
                   SC_SET { Self<TCustomComboBox>(Obj)->SetDroppedDown(V.AsBoolean()); });
    C->AddProperty("ItemIndex", "Integer", SC_GET { return Variant(int32_t(Self<TCustomComboBox>(Obj)->ItemIndex())); },
                   SC_SET { Self<TCustomComboBox>(Obj)->SetItemIndex(V.AsInteger()); });
    C->AddEvent("OnChange", Notify);
    C->AddEvent("OnDropDown", Notify);
    C->AddEvent("OnCloseUp", Notify);
  }
  // Adds nothing itself; its list members and events come from TCustomComboBox through the parent
  // name.
  S->AddClass(ClassInfoOf<TComboBox>(), "TCustomComboBox");
  for (TClass Btn : {ClassInfoOf<TButton>(), ClassInfoOf<TCheckBox>(), ClassInfoOf<TRadioButton>()}) S->AddClass(Btn, "TWinControl");
  if ((C = S->AddClass(ClassInfoOf<TCustomListBox>(), "TWinControl"))) {
    C->AddProperty("ItemIndex", "Integer", SC_GET { return Variant(int32_t(Self<TCustomListBox>(Obj)->ItemIndex())); },
                   SC_SET { Self<TCustomListBox>(Obj)->SetItemIndex(V.AsInteger()); });
    // The null setter makes the property read only. Scripts change the number of selected rows
    // through Selected.
    C->AddProperty("SelCount", "Integer", SC_GET { return Variant(int32_t(Self<TCustomListBox>(Obj)->SelCount())); }, nullptr);
    // One handler serves both reading and writing, and tells them apart by the name it is called
    // under. A write comes as SELECTED.SET, in capitals whatever case the declaration uses, so
    // renaming the property means changing that text too.
    C->AddIndexProperty("Selected", "Integer", "Boolean", SC_METHOD {
      TCustomListBox* L = Self<TCustomListBox>(Obj);
      if (Name == "SELECTED.SET") {
        // The new value follows the index: Selected[2] := True arrives as ARG(0) = 2 and ARG(1) =
        // True.
        L->SetSelected(ARG(0).AsInteger(), ARG(1).AsBoolean());
        return None();
      }
      return Variant(L->Selected(ARG(0).AsInteger()));
    });
  }
  S->AddClass(ClassInfoOf<TListBox>(), "TCustomListBox");
  // The date picker: Date, Time, Kind ... are published; the whole value and the calendar's
  // state are not.
  RegisterDateTimeControls();
  S->AddEnum("TDateTimeKind", "dtkDate, dtkTime");
  S->AddEnum("TDTDateFormat", "dfShort, dfLong");
  S->AddEnum("TDTDateMode", "dmComboBox, dmUpDown");
  if ((C = S->AddClass(ClassInfoOf<TDateTimePicker>(), "TWinControl"))) {
    // Passed as a floating-point number of days, with the time of day in the fraction: .5 is noon.
    // Reading and writing it handles date and time in one step.
    C->AddProperty("DateTime", "TDateTime", SC_GET { return Variant(Self<TDateTimePicker>(Obj)->DateTime()); },
                   SC_SET { Self<TDateTimePicker>(Obj)->SetDateTime(V.AsDouble()); });
    C->AddProperty("DroppedDown", "Boolean", SC_GET { return Variant(Self<TDateTimePicker>(Obj)->DroppedDown()); },
                   nullptr);
    for (const char* E : {"OnChange", "OnDropDown", "OnCloseUp"}) C->AddEvent(E, Notify);
  }
  // Tool bars: the buttons' Style, Down, ImageIndex ... are published; the bar's list is not.
  RegisterToolBarControls();
  if ((C = S->AddClass(ClassInfoOf<TToolBar>(), "TWinControl"))) {
    C->AddProperty("ButtonCount", "Integer", SC_GET { return Variant(int32_t(Self<TToolBar>(Obj)->ButtonCount())); },
                   nullptr);
    // The index is checked here, so with three buttons 0 to 2 reach the bar, while -1 or 3 gives a
    // null object without calling it.
    C->AddMethod("function Buttons(Index: Integer): TToolButton", SC_METHOD {
      auto* Bar = Self<TToolBar>(Obj);
      int I = ARG(0).AsInteger();
      return ObjValue(I >= 0 && I < Bar->ButtonCount() ? Bar->Buttons(I) : nullptr);
    });
  }
  // The parent is TGraphicControl, so a tool button has the mouse events of TControl but no focus
  // or key events.
  if ((C = S->AddClass(ClassInfoOf<TToolButton>(), "TGraphicControl")))
    C->AddProperty("Index", "Integer", SC_GET { return Variant(int32_t(Self<TToolButton>(Obj)->Index())); },
                   SC_SET { Self<TToolButton>(Obj)->SetIndex(V.AsInteger()); });
  // Extended combo boxes: the items' Caption, ImageIndex, Indent ... and the box's ItemsEx,
  // Images and Style are published; making items is not.
  RegisterComboBoxExControls();
  S->AddEnum("TComboBoxExStyle", "csExDropDown, csExSimple, csExDropDownList");
  S->AddClass(ClassInfoOf<TComboExItem>(), "TCollectionItem");
  if ((C = S->AddClass(ClassInfoOf<TComboExItems>(), "TCollection"))) {
    // As the default property it can be left out in a script: List[0] means List.Items[0]. The
    // index goes to the collection unchecked, unlike the tool bar's Buttons.
    C->AddDefaultProperty("Items", "Integer", "TComboExItem",
                          SC_METHOD { return ObjValue(Self<TComboExItems>(Obj)->Items(ARG(0).AsInteger())); }, true);
    C->AddMethod("function Add: TComboExItem", SC_METHOD { return ObjValue(Self<TComboExItems>(Obj)->Add()); });
    // The four integers share one type in the declaration but are separate arguments, so Indent is
    // ARG(4). The order here must stay that of the native call: a swap of two integers would
    // compile and mix up the images.
    C->AddMethod(
        "function AddItem(const Caption: string; ImageIndex, SelectedImageIndex, OverlayImageIndex, Indent: Integer): "
        "TComboExItem",
        SC_METHOD {
          return ObjValue(Self<TComboExItems>(Obj)->AddItem(ARG(0).AsString(), ARG(1).AsInteger(), ARG(2).AsInteger(),
                                                            ARG(3).AsInteger(), ARG(4).AsInteger()));
        });
    C->AddMethod("function Insert(Index: Integer): TComboExItem",
                 SC_METHOD { return ObjValue(Self<TComboExItems>(Obj)->Insert(ARG(0).AsInteger())); });
    C->AddMethod("procedure Delete(Index: Integer)", SC_METHOD {
      Self<TComboExItems>(Obj)->Delete(ARG(0).AsInteger());
      return None();
    });
    // Meant to enclose a batch of changes; a script has to match each call with an EndUpdate, best
    // in a finally block.
    C->AddMethod("procedure BeginUpdate", SC_METHOD {
      Self<TComboExItems>(Obj)->BeginUpdate();
      return None();
    });
    C->AddMethod("procedure EndUpdate", SC_METHOD {
      Self<TComboExItems>(Obj)->EndUpdate();
      return None();
    });
  }
  // ItemIndex is bound again although the parent class has it, so that the handlers cast to
  // TCustomComboBoxEx and call the members found through that class.
  if ((C = S->AddClass(ClassInfoOf<TCustomComboBoxEx>(), "TCustomComboBox")))
    C->AddProperty("ItemIndex", "Integer", SC_GET { return Variant(int32_t(Self<TCustomComboBoxEx>(Obj)->ItemIndex())); },
                   SC_SET { Self<TCustomComboBoxEx>(Obj)->SetItemIndex(V.AsInteger()); });
  S->AddClass(ClassInfoOf<TComboBoxEx>(), "TCustomComboBoxEx");
  S->AddClass(ClassInfoOf<TControlScrollBar>(), "TPersistent");
  S->AddClass(ClassInfoOf<TScrollingWinControl>(), "TWinControl");
  S->AddClass(ClassInfoOf<TScrollBox>(), "TScrollingWinControl");
  if ((C = S->AddClass(ClassInfoOf<TCustomForm>(), "TScrollingWinControl"))) {
    // Close, Hide and Show need no test of the object's class here, as the handlers are bound to
    // the form class itself.
    C->AddMethod("procedure Close", SC_METHOD {
      Self<TCustomForm>(Obj)->Close();
      return None();
    });
    C->AddMethod("procedure Hide", SC_METHOD {
      Self<TCustomForm>(Obj)->Hide();
      return None();
    });
    C->AddMethod("procedure Show", SC_METHOD {
      Self<TCustomForm>(Obj)->Show();
      return None();
    });
    // Returns the modal result as an integer, to be compared with the mr constants: ShowModal =
    // mrOk tests for 1.
    C->AddMethod("function ShowModal: Integer", SC_METHOD { return Variant(int32_t(Self<TCustomForm>(Obj)->ShowModal())); });
    C->AddEvent("OnActivate", Notify);
    // Closing has two events with adapters of their own, because their handlers answer through a
    // parameter: OnCloseQuery says whether the form may close, OnClose which TCloseAction follows.
    C->AddEvent("OnClose", ScAdapter<TscCloseEvent>());
    C->AddEvent("OnCloseQuery", ScAdapter<TscCloseQueryEvent>());
    for (const char* E : {"OnCreate", "OnDestroy", "OnDeactivate", "OnHide", "OnPaint", "OnShow"}) C->AddEvent(E, Notify);
    // Read only: a script draws on the canvas but can't replace it. TCanvas is bound by the
    // graphics module.
    C->AddProperty("Canvas", "TCanvas", SC_GET { return ObjValue(Self<TCustomForm>(Obj)->Canvas()); }, nullptr);
    // Setting a nonzero value from a button's handler is the usual way to end ShowModal with that
    // result.
    C->AddProperty("ModalResult", "Integer", SC_GET { return Variant(int32_t(Self<TCustomForm>(Obj)->ModalResult())); },
                   SC_SET { Self<TCustomForm>(Obj)->SetModalResult(V.AsInteger()); });
  }
  S->AddClass(ClassInfoOf<TForm>(), "TCustomForm");
  // Panels, menus and timers of the program's windows: published properties plus their events.
  S->AddClass(ClassInfoOf<TPanel>(), "TCustomControl");
  // A menu item is a component, not a control, so it doesn't inherit OnClick from TControl and
  // needs it bound here.
  if ((C = S->AddClass(ClassInfoOf<TMenuItem>(), "TComponent"))) C->AddEvent("OnClick", Notify);
  S->AddClass(ClassInfoOf<TMenu>(), "TComponent");
  S->AddClass(ClassInfoOf<TMainMenu>(), "TMenu");
  if ((C = S->AddClass(ClassInfoOf<TPopupMenu>(), "TMenu"))) C->AddEvent("OnPopup", Notify);
  if ((C = S->AddClass(ClassInfoOf<TTimer>(), "TComponent"))) C->AddEvent("OnTimer", Notify);

  if ((C = S->AddClass(EnsureClass<TApplication, TComponent>("TApplication"), "TComponent"))) {
    C->AddMethod("procedure Minimize", SC_METHOD {
      Self<TApplication>(Obj)->Minimize();
      return None();
    });
    C->AddMethod("procedure ProcessMessages", SC_METHOD {
      Self<TApplication>(Obj)->ProcessMessages();
      return None();
    });
    C->AddMethod("procedure Restore", SC_METHOD {
      Self<TApplication>(Obj)->Restore();
      return None();
    });
    // Asks the system on each read, with no stored copy.
    C->AddProperty("ExeName", "String", SC_GET { return Variant(ExeName()); }, nullptr);
  }
  // Without a running application (a script host with no windows) the name is left out rather
  // than bound to nothing.
  if (Application) S->AddObject("Application", Variant(static_cast<TObject*>(Application)));
}

}  // namespace

// A repeated call returns at once, which keeps the module from being listed, and its names from
// being registered, twice.
void ScRegisterFormsBindings() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  ScRegisterDialogBindings();
  // Stays ahead of the forms module's own entry, since the form's Canvas property refers to a
  // class bound there.
  ScRegisterGraphicsBindings();
  // The list keeps a maker, not a module: a new TFormsModule is built for the script passed in,
  // and the caller owns it.
  RTTIModuleList().push_back([](TscScript* S) -> std::unique_ptr<TscRTTIModule> { return std::make_unique<TFormsModule>(S); });
}
