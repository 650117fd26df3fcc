// Binding module of the drawing classes: colours, pen/brush/font enumerations, fonts, pens,
// brushes, canvases, graphics, pictures and bitmaps.
#include "classlib/graphics.h"
#include "script/binding_helpers.h"
#include "script/graphics_bindings.h"

namespace {

using namespace scbind;

// The value is unsigned so that system colours, whose top bit is set, fit the table's braces
// without a narrowing error; they become signed only when registered.
struct TColorConst {
  const char* Name;
  uint32_t Value;
};

// Red sits in the lowest byte and blue in the third, the reverse of the usual RRGGBB notation:
// clNavy, Rgb(0, 0, 128), is 0x800000. Nothing is masked, so a part above 255 would spill into the
// next colour.
constexpr uint32_t Rgb(uint32_t R, uint32_t G, uint32_t B) { return R | (G << 8) | (B << 16); }
// Marks a colour as a system colour by a top byte of 0xFF, with the index in the low bits.
// clBtnFace, Sys(15), is 0xFF00000F, which can't be mistaken for an Rgb value, whose top byte is
// zero.
constexpr uint32_t Sys(uint32_t Index) { return Index | 0xFF000000u; }

// Fixed colours come first, then those that follow the system's settings. clDefault and clNone are
// written out whole because they are neither: their top bytes are 0x20 and 0x1F.
const TColorConst kColors[] = {
    {"clBlack", Rgb(0, 0, 0)},        {"clMaroon", Rgb(128, 0, 0)},        {"clGreen", Rgb(0, 128, 0)},
    {"clOlive", Rgb(128, 128, 0)},    {"clNavy", Rgb(0, 0, 128)},          {"clPurple", Rgb(128, 0, 128)},
    {"clTeal", Rgb(0, 128, 128)},     {"clGray", Rgb(128, 128, 128)},      {"clSilver", Rgb(192, 192, 192)},
    {"clRed", Rgb(255, 0, 0)},        {"clLime", Rgb(0, 255, 0)},          {"clYellow", Rgb(255, 255, 0)},
    {"clBlue", Rgb(0, 0, 255)},       {"clFuchsia", Rgb(255, 0, 255)},     {"clAqua", Rgb(0, 255, 255)},
    {"clWhite", Rgb(255, 255, 255)},  {"clMoneyGreen", Rgb(192, 220, 192)}, {"clSkyBlue", Rgb(166, 202, 240)},
    {"clCream", Rgb(255, 251, 240)},  {"clMedGray", Rgb(160, 160, 164)},
    {"clActiveBorder", Sys(10)},      {"clActiveCaption", Sys(2)},         {"clAppWorkSpace", Sys(12)},
    {"clBackground", Sys(1)},         {"clBtnFace", Sys(15)},              {"clBtnHighlight", Sys(20)},
    {"clBtnShadow", Sys(16)},         {"clBtnText", Sys(18)},              {"clCaptionText", Sys(9)},
    {"clDefault", 0x20000000u},       {"clGradientActiveCaption", Sys(27)}, {"clGradientInactiveCaption", Sys(28)},
    {"clGrayText", Sys(17)},          {"clHighlight", Sys(13)},            {"clHighlightText", Sys(14)},
    {"clHotLight", Sys(26)},          {"clInactiveBorder", Sys(11)},       {"clInactiveCaption", Sys(3)},
    {"clInactiveCaptionText", Sys(19)}, {"clInfoBk", Sys(24)},             {"clInfoText", Sys(23)},
    {"clMenu", Sys(4)},               {"clMenuBar", Sys(30)},              {"clMenuHighlight", Sys(29)},
    {"clMenuText", Sys(7)},           {"clNone", 0x1FFFFFFFu},             {"clScrollBar", Sys(0)},
    {"cl3DDkShadow", Sys(21)},        {"cl3DLight", Sys(22)},              {"clWindow", Sys(5)},
    {"clWindowFrame", Sys(6)},        {"clWindowText", Sys(8)},
};

// Like the forms module, it works entirely in its constructor and keeps nothing afterwards.
class TGraphicsModule : public TscRTTIModule {
public:
  explicit TGraphicsModule(TscScript* S);
};

TGraphicsModule::TGraphicsModule(TscScript* S) : TscRTTIModule(S) {
  // Script integers are signed, so the system colours turn negative with their bits unchanged:
  // clBtnFace becomes -16777201. A script should compare colours for equality, not by size.
  for (const TColorConst& C : kColors) S->AddConst(C.Name, "Integer", Variant(int32_t(C.Value)));
  S->AddEnumSet("TFontStyles", "fsBold, fsItalic, fsUnderline, fsStrikeout");
  S->AddEnum("TFontPitch", "fpDefault, fpVariable, fpFixed");
  S->AddEnum("TPenStyle", "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame");
  // The two literals are joined into one list of sixteen names; the comma that ends the first
  // keeps pmMaskNotPen and pmMerge apart.
  S->AddEnum("TPenMode",
             "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen, pmMaskNotPen, "
             "pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor");
  S->AddEnum("TBrushStyle", "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross");

  // Shared by the classes below that offer Create. There is no object yet, so the class to build
  // comes from the call itself, and a call without one raises an exception instead of using a null
  // class.
  auto Construct = SC_METHOD {
    if (!M->ConstructClass) throw Exception("Class type required");
    return ObjValue(M->ConstructClass->CreateInstance());
  };
  // The three drawing tools get only a constructor here, all with the same handler, as it holds
  // nothing specific to one class.
  for (TClass Cls : {EnsureClass<TFont, TPersistent>("TFont"), EnsureClass<TPen, TPersistent>("TPen"),
                     EnsureClass<TBrush, TPersistent>("TBrush")})
    if (TscClassVariable* C = S->AddClass(Cls, "TPersistent")) C->AddConstructor("constructor Create", Construct);

  if (TscClassVariable* C = S->AddClass(EnsureClass<TCanvas, TPersistent>("TCanvas"), "TPersistent")) {
    C->AddConstructor("constructor Create", Construct);
    // TGraphic is given by name in the declaration, before the class itself is added below.
    // Argument numbers start at 0, so the graphic after X and Y is number 2.
    C->AddMethod("procedure Draw(X, Y: Integer; Graphic: TGraphic)", SC_METHOD {
      Self<TCanvas>(Obj)->Draw(ARG(0).AsInteger(), ARG(1).AsInteger(), Arg<TGraphic>(M, 2));
      return Variant();
    });
    C->AddMethod("procedure Ellipse(X1, Y1, X2, Y2: Integer)", SC_METHOD {
      Self<TCanvas>(Obj)->Ellipse(ARG(0).AsInteger(), ARG(1).AsInteger(), ARG(2).AsInteger(), ARG(3).AsInteger());
      return Variant();
    });
    // Draws from the current pen position, which MoveTo or an earlier LineTo has set, so the order
    // of these calls in a script matters.
    C->AddMethod("procedure LineTo(X, Y: Integer)", SC_METHOD {
      Self<TCanvas>(Obj)->LineTo(ARG(0).AsInteger(), ARG(1).AsInteger());
      return Variant();
    });
    C->AddMethod("procedure MoveTo(X, Y: Integer)", SC_METHOD {
      Self<TCanvas>(Obj)->MoveTo(ARG(0).AsInteger(), ARG(1).AsInteger());
      return Variant();
    });
    C->AddMethod("procedure Rectangle(X1, Y1, X2, Y2: Integer)", SC_METHOD {
      Self<TCanvas>(Obj)->Rectangle(ARG(0).AsInteger(), ARG(1).AsInteger(), ARG(2).AsInteger(), ARG(3).AsInteger());
      return Variant();
    });
    // X3 and Y3 are not a third corner: they give the width and height of the ellipse that rounds
    // the corners.
    C->AddMethod("procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)", SC_METHOD {
      Self<TCanvas>(Obj)->RoundRect(ARG(0).AsInteger(), ARG(1).AsInteger(), ARG(2).AsInteger(), ARG(3).AsInteger(),
                                    ARG(4).AsInteger(), ARG(5).AsInteger());
      return Variant();
    });
    // The four coordinates are packed into one TRect for the native call, which is why the graphic
    // is argument 4 here and 2 in Draw.
    C->AddMethod("procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)", SC_METHOD {
      Self<TCanvas>(Obj)->StretchDraw(TRect(ARG(0).AsInteger(), ARG(1).AsInteger(), ARG(2).AsInteger(), ARG(3).AsInteger()),
                                      Arg<TGraphic>(M, 4));
      return Variant();
    });
    // The text is measured in the canvas's current font, so a script has to set the font first.
    C->AddMethod("function TextHeight(const Text: string): Integer",
                 SC_METHOD { return Variant(int32_t(Self<TCanvas>(Obj)->TextHeight(ARG(0).AsString()))); });
    C->AddMethod("procedure TextOut(X, Y: Integer; const Text: string)", SC_METHOD {
      Self<TCanvas>(Obj)->TextOut(ARG(0).AsInteger(), ARG(1).AsInteger(), ARG(2).AsString());
      return Variant();
    });
    C->AddMethod("function TextWidth(const Text: string): Integer",
                 SC_METHOD { return Variant(int32_t(Self<TCanvas>(Obj)->TextWidth(ARG(0).AsString()))); });
    // Takes two indexes and, like Selected of the list box, uses one handler for both directions,
    // with PIXELS.SET as the name for a write.
    C->AddIndexProperty("Pixels", "Integer, Integer", "TColor", SC_METHOD {
      TCanvas* Cv = Self<TCanvas>(Obj);
      if (Name == "PIXELS.SET") {
        // The colour comes after both indexes: Pixels[3, 4] := clRed arrives as 3, 4 and 255.
        Cv->SetPixels(ARG(0).AsInteger(), ARG(1).AsInteger(), TColor(ARG(2).AsInteger()));
        return Variant();
      }
      return Variant(int32_t(Cv->Pixels(ARG(0).AsInteger(), ARG(1).AsInteger())));
    });
  }
  // Added before TBitmap, which names it as parent and relies on it for the file methods and the
  // size.
  if (TscClassVariable* C = S->AddClass(EnsureClass<TGraphic, TPersistent>("TGraphic"), "TPersistent")) {
    C->AddConstructor("constructor Create", Construct);
    C->AddMethod("procedure LoadFromFile(const Filename: string)", SC_METHOD {
      Self<TGraphic>(Obj)->LoadFromFile(ARG(0).AsString());
      return Variant();
    });
    C->AddMethod("procedure SaveToFile(const Filename: string)", SC_METHOD {
      Self<TGraphic>(Obj)->SaveToFile(ARG(0).AsString());
      return Variant();
    });
    // Height and Width can be set on a graphic, whereas TPicture below only reports them.
    C->AddProperty("Height", "Integer", SC_GET { return Variant(int32_t(Self<TGraphic>(Obj)->Height())); },
                   SC_SET { Self<TGraphic>(Obj)->SetHeight(V.AsInteger()); });
    C->AddProperty("Width", "Integer", SC_GET { return Variant(int32_t(Self<TGraphic>(Obj)->Width())); },
                   SC_SET { Self<TGraphic>(Obj)->SetWidth(V.AsInteger()); });
  }
  // Has no constructor here, unlike the other classes based on TPersistent in this module; loading
  // a file works on a picture the script already holds.
  if (TscClassVariable* C = S->AddClass(EnsureClass<TPicture, TPersistent>("TPicture"), "TPersistent")) {
    C->AddMethod("procedure LoadFromFile(const Filename: string)", SC_METHOD {
      Self<TPicture>(Obj)->LoadFromFile(ARG(0).AsString());
      return Variant();
    });
    C->AddMethod("procedure SaveToFile(const Filename: string)", SC_METHOD {
      Self<TPicture>(Obj)->SaveToFile(ARG(0).AsString());
      return Variant();
    });
    C->AddProperty("Height", "Integer", SC_GET { return Variant(int32_t(Self<TPicture>(Obj)->Height())); }, nullptr);
    C->AddProperty("Width", "Integer", SC_GET { return Variant(int32_t(Self<TPicture>(Obj)->Width())); }, nullptr);
  }
  // The base class is stated twice, as a C++ type and as the script's parent name, and the two
  // must agree. Canvas is read only: drawing on it is how a script changes the bitmap.
  if (TscClassVariable* C = S->AddClass(EnsureClass<TBitmap, TGraphic>("TBitmap"), "TGraphic"))
    C->AddProperty("Canvas", "TCanvas", SC_GET { return ObjValue(Self<TBitmap>(Obj)->Canvas()); }, nullptr);
}

}  // namespace

// The forms registration calls this as well, so a host may call both, in either order, and the
// module is still listed once.
void ScRegisterGraphicsBindings() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  RTTIModuleList().push_back([](TscScript* S) -> std::unique_ptr<TscRTTIModule> { return std::make_unique<TGraphicsModule>(S); });
}
