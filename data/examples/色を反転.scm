; GIMPで見ている画像の、選んでいるレイヤーの色を反転します。
; korvane-image はその画像、korvane-drawable はそのレイヤーで、Korvaneが実行の前に決めます。
; 変更を undo-group でひとまとめにしておくと、GIMPの「元に戻す」一回で実行前に戻せます。
(if (= korvane-drawable -1)
    (error "GIMPで画像を開いてから、もう一度実行してください。"))
(gimp-image-undo-group-start korvane-image)
(gimp-drawable-invert korvane-drawable FALSE)
(gimp-image-undo-group-end korvane-image)
