dim i, n, s
n = 0
for i = 1 to 10
  if i mod 2 = 0 then
    n = n + i
  else
    s = s + IntToStr(i)
  end if
next
while n > 0
  n = n - 7
wend
