#!/usr/bin/env bash
# make-templates.sh OUT_DIR [ROWS] [BANDS] [MEMOS] [STRETCH]: writes the two large report templates the report
# engine's costs are measured on (too large to keep in the repository):
#   rows.xml  - one zero-height data band of one text object printed ROWS times (default 1,000,000),
#               all on one page;
#   bands.xml - BANDS data bands (default 20,000) of one text object each, printed once, over
#               many pages;
#   styled.xml - a page header and footer with page numbers and a data band of 400 rows whose
#               text and shape objects carry fonts, frames, colours and alignments, over pages;
#   memos.xml  - one data band of MEMOS text objects (default 100,000) on a grid of 20 columns;
#   stretch.xml - one data band of STRETCH text objects (default 20,000) on the same grid, each
#               stretching to its text;
#   stacked.xml - one data band of STACKED text objects (default 33,000) on a grid of 20 columns
#               and 50 rows that fits its page, so each place holds STACKED / 1000 objects.
set -euo pipefail
out=${1:?usage: make-templates.sh OUT_DIR [ROWS] [BANDS] [MEMOS] [STRETCH] [STACKED]}
rows=${2:-1000000}
bands=${3:-20000}
memos=${4:-100000}
stretch=${5:-20000}
stacked=${6:-33000}
mkdir -p "$out"
cat > "$out/rows.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<TrptReport>
<TrptReportPage Name="Page1">
<TrptMasterData Name="Band1" Top="20" Height="0" RowCount="$rows">
<TrptMemoView Name="M1" Left="0" Top="0" Width="100" Height="0" Text="[Line#]"/>
</TrptMasterData>
</TrptReportPage>
</TrptReport>
XML
awk -v n="$bands" 'BEGIN {
  print "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
  print "<TrptReport>"
  print "<TrptReportPage Name=\"Page1\" LeftMargin=\"10\" TopMargin=\"10\" RightMargin=\"10\" BottomMargin=\"10\">"
  for (i = 0; i < n; ++i) {
    printf "<TrptMasterData Name=\"Band%d\" Top=\"%d\" Width=\"718\" Height=\"20\" RowCount=\"1\">\n", i, 40 + i * 24
    printf "<TrptMemoView Name=\"Memo%d\" Left=\"%d\" Width=\"300\" Height=\"18\" Text=\"[Line#] band %d\"/>\n", i, i % 7 * 40, i
    print "</TrptMasterData>"
  }
  print "</TrptReportPage>"
  print "</TrptReport>"
}' > "$out/bands.xml"
cat > "$out/styled.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<TrptReport>
<TrptReportPage Name="Page1" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
<TrptPageHeader Name="Head" Top="0" Width="718" Height="30">
<TrptMemoView Name="HeadText" Left="0" Top="4" Width="400" Height="20" Font.Height="-16" Font.Name="Arial" Font.Style="1" ParentFont="False" Text="Страница [Page#] из [TotalPages#]"/>
<TrptShapeView Name="HeadLine" Left="0" Top="26" Width="718" Height="2" Color="8421376" Frame.Width="2"/>
</TrptPageHeader>
<TrptMasterData Name="Rows" Top="60" Width="718" Height="24" RowCount="400">
<TrptShapeView Name="Box" Left="2" Top="2" Width="14" Height="14" Color="-16777211" Frame.Width="1"/>
<TrptMemoView Name="Number" Left="20" Top="0" Width="80" Height="20" HAlign="haRight" VAlign="vaCenter" Font.Color="255" ParentFont="False" Text="[Line#]"/>
<TrptMemoView Name="Label" Left="110" Top="0" Width="300" Height="20" WordWrap="False" GapX="2" GapY="1" Font.Style="2" Font.Name="Arial" ParentFont="False" Text="Строка &quot;[Line#]&quot; &amp; ещё"/>
<TrptMemoView Name="Lines" Left="420" Top="0" Width="290" Height="20" Text="первая&#13;&#10;вторая [Line#]"/>
</TrptMasterData>
<TrptPageFooter Name="Foot" Top="200" Width="718" Height="24">
<TrptMemoView Name="FootText" Left="500" Top="2" Width="200" Height="20" HAlign="haRight" Text="[Page#]"/>
</TrptPageFooter>
</TrptReportPage>
</TrptReport>
XML
# One band of N text objects, 20 to a row, rows 20 apart (a band taller than a page when N is
# large; with ROWS, the rows start again at the top after ROWS rows); ATTR is added to every object.
one_band() {
  awk -v n="$1" -v attr="$2" -v rows="${3:-0}" 'BEGIN {
    r = rows > 0 ? rows : int((n + 19) / 20)
    print "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    print "<TrptReport>"
    print "<TrptReportPage Name=\"Page1\">"
    printf "<TrptMasterData Name=\"Band1\" Top=\"20\" Width=\"718\" Height=\"%d\" RowCount=\"1\">\n", r * 20
    for (i = 0; i < n; ++i)
      printf "<TrptMemoView Name=\"Memo%d\" Left=\"%d\" Top=\"%d\" Width=\"34\" Height=\"18\"%s Text=\"m%d\"/>\n", i, i % 20 * 35, int(i / 20) % r * 20, attr, i
    print "</TrptMasterData>"
    print "</TrptReportPage>"
    print "</TrptReport>"
  }'
}
one_band "$memos" "" > "$out/memos.xml"
one_band "$stretch" ' StretchMode="smActualHeight"' > "$out/stretch.xml"
one_band "$stacked" '' 50 > "$out/stacked.xml"
