var i, n = 0, s = "";
for (i = 1; i <= 10; i++) { if (i % 2 == 0) n += i; else s = s + IntToStr(i); }
while (n > 0) n = n - 7;
function f(x) { return x * 2; }
n = f(n);
