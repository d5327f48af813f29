#!/usr/bin/env python3
# An example of a Korvane script for Inkscape. Open a drawing in Inkscape, then double-click this
# script in the palette: a red circle appears in the middle of the page (Edit > Undo takes it away).
# A script here is an ordinary inkex effect with no .inx file of its own; edit it, save it, and the
# next double-click runs the new version.
import inkex


class DrawCircle(inkex.EffectExtension):
    def effect(self):
        x, y, width, height = self.svg.get_viewbox()
        circle = inkex.Circle(cx=str(x + width / 2), cy=str(y + height / 2), r=str(min(width, height) / 8))
        circle.style = {"fill": "#d40000", "stroke": "none"}
        self.svg.get_current_layer().add(circle)


if __name__ == "__main__":
    DrawCircle().run()
