; Fills the image the user sees with blue; its file name has quotes, a parenthesis and kana in it.
(gimp-image-undo-group-start korvane-image)
(gimp-context-push)
(gimp-context-set-foreground '(0 0 255))
(gimp-drawable-edit-fill korvane-drawable FILL-FOREGROUND)
(gimp-context-pop)
(gimp-image-undo-group-end korvane-image)
