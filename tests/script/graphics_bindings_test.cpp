// The drawing classes as scripts see them.
#include <gtest/gtest.h>

#include "script/graphics_bindings.h"
#include "script_host.h"

namespace {
// Checks drawing constants, a new bitmap and a read-only picture size from inside scripts. A
// static object registers the bindings before main starts, so they are in place when the test
// builds its hosts.
struct TRegister {
  TRegister() { ScRegisterGraphicsBindings(); }
} Registered;
}  // namespace

TEST(ScriptBindings, GraphicsConstantsAndBitmapCanvas) {
  TScriptHost H;
  EXPECT_EQ(H.Run("PasScript",
                  "var B: TBitmap;\n"
                  "begin\n"
                  "  Print(clRed); Print(clBtnFace); Print(clNone); Print(fsBold + fsStrikeout); Print(pmNotXor);\n"
                  "  B := TBitmap.Create;\n"
                  "  Print(B.ClassName + ' ' + IntToStr(B.Width));\n"
                  "  Print(B.Canvas <> nil);\n"
                  "  B.Free;\n"
                  "end."),
            "255\n-16777201\n536870911\n9\n15\nTBitmap 0\nTrue\n");
  TScriptHost H2;
  // The assignment is refused at compile time, so P needs no Create here.
  EXPECT_FALSE(H2.Compile("PasScript", "var P: TPicture; begin P.Width := 1; end."));
  EXPECT_EQ(H2.S.ErrorText, "Left side cannot be assigned to");
}
