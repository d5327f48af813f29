# Fails halfway, after changing the drawing and saying something on standard error.
import sys

import inkex


class Broken(inkex.EffectExtension):
    def effect(self):
        for rect in self.svg.xpath("//svg:rect"):
            rect.style["fill"] = "green"
        sys.stderr.write("about to fail\n")
        raise ValueError("broken on purpose")


if __name__ == "__main__":
    Broken().run()
