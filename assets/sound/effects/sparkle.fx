# A bright arpeggio: a power-up collected.
tone wave=sine at=0 len=0.08 from=1047 to=1047 gain=0.45 attack=0.002 decay=10 release=0.05
tone wave=sine at=0.06 len=0.08 from=1319 to=1319 gain=0.45 attack=0.002 decay=10 release=0.05
tone wave=sine at=0.12 len=0.08 from=1568 to=1568 gain=0.45 attack=0.002 decay=10 release=0.05
tone wave=sine at=0.18 len=0.3 from=2093 to=2093 gain=0.45 attack=0.002 decay=6 release=0.1
