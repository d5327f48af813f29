; Fails: the error is the palette's to tell.
(no-such-procedure korvane-image)
