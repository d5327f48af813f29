# Never ends.
import time

import inkex


class Loop(inkex.EffectExtension):
    def effect(self):
        while True:
            time.sleep(0.1)


if __name__ == "__main__":
    Loop().run()
