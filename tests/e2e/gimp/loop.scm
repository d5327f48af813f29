; Never ends until it is stopped.
(define (forever n) (forever (+ n 1)))
(forever 0)
