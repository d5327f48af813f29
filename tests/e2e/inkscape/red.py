# Paints every rectangle red.
import inkex


class Red(inkex.EffectExtension):
    def effect(self):
        for rect in self.svg.xpath("//svg:rect"):
            rect.style["fill"] = "red"


if __name__ == "__main__":
    Red().run()
