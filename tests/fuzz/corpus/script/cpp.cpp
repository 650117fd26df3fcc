int i, n;
string s;
{
  n = 0;
  for (i = 1; i <= 10; i++) { if (i % 2 == 0) n += i; else s = s + IntToStr(i); }
  while (n > 0) n = n - 7;
  switch (n) { case 0: s = "a"; break; default: s = Copy(s, 2, 3); }
}
