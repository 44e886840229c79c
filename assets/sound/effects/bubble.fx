# Three bubbles: the factory has nothing left to give.
tone wave=sine at=0 len=0.07 from=300 to=900 gain=0.5 attack=0.005 decay=20 release=0.03
tone wave=sine at=0.09 len=0.07 from=350 to=1000 gain=0.45 attack=0.005 decay=20 release=0.03
tone wave=sine at=0.17 len=0.08 from=280 to=850 gain=0.4 attack=0.005 decay=20 release=0.04
