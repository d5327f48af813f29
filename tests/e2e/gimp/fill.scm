; Fills the image the user sees with green, as one undo step.
(gimp-image-undo-group-start korvane-image)
(gimp-context-push)
(gimp-context-set-foreground '(0 255 0))
(gimp-drawable-edit-fill korvane-drawable FILL-FOREGROUND)
(gimp-context-pop)
(gimp-image-undo-group-end korvane-image)
