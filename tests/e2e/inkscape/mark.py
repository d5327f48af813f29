# Adds a circle whose id is the script's own name (mark1.py gives "mark1"), after any already there.
import os
import sys

import inkex


class Mark(inkex.EffectExtension):
    def effect(self):
        name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
        circle = inkex.Circle(cx="50", cy="50", r="5")
        circle.set("id", name)
        self.svg.get_current_layer().add(circle)


if __name__ == "__main__":
    Mark().run()
