# A wooden block landing on the floor.
tone wave=sine at=0 len=0.18 from=130 to=70 gain=0.8 attack=0.002 decay=22 release=0.04
noise at=0 len=0.05 gain=0.4 attack=0.001 decay=40 release=0.02 lowpass=1800
