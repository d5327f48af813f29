// An example of a Korvane script for Illustrator: double-click it in the palette while Illustrator
// is in front, and Illustrator greets you.
alert("Korvaneから実行しました。");
