# A small metal weight touching down softly.
tone wave=sine at=0 len=0.5 from=1250 to=1240 gain=0.4 attack=0.001 decay=9 release=0.1
tone wave=sine at=0 len=0.4 from=1870 to=1860 gain=0.25 attack=0.001 decay=12 release=0.1
tone wave=sine at=0 len=0.3 from=3130 to=3120 gain=0.15 attack=0.001 decay=16 release=0.08
noise at=0 len=0.02 gain=0.3 attack=0.001 decay=80 release=0.01 highpass=3000
