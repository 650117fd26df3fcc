#!/usr/bin/env python3
"""Writes the long scripts the script engine's whole-process figures are taken on (bench/README.md):
N plain statements in a language, or a JsScript array literal of N elements.

    bench/script_inputs.py statements PasScript 100000 > pas100k.txt
    bench/script_inputs.py array 1500000 > array.js
"""
import sys

# Each language's frame around its statements (variables are implicit in BasScript and JsScript).
FRAMES = {
    "PasScript": ("var i: Integer;\nbegin\n", "i := i + 1;\n", "end.\n"),
    "CppScript": ("int i;\n{\n", "i = i + 1;\n", "}\n"),
    "BasScript": ("dim i\n", "i = i + 1\n", ""),
    "JsScript": ("var i;\n", "i = i + 1;\n", ""),
}


def main():
    out = sys.stdout
    if len(sys.argv) == 4 and sys.argv[1] == "statements":
        head, line, tail = FRAMES[sys.argv[2]]
        out.write(head + line * int(sys.argv[3]) + tail)
    elif len(sys.argv) == 3 and sys.argv[1] == "array":
        n = int(sys.argv[2])
        out.write("var a = [" + ",".join(["1234"] * n) + "];\n")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
