# A glittering ding as a star lights up.
tone wave=sine at=0 len=0.6 from=1568 to=1568 gain=0.5 attack=0.002 decay=5 release=0.1
tone wave=sine at=0 len=0.5 from=2349 to=2349 gain=0.3 attack=0.002 decay=7 release=0.1
tone wave=sine at=0.05 len=0.4 from=3136 to=3136 gain=0.2 attack=0.002 decay=9 release=0.1
