# A quick upward swipe: a block snapped onto a gap.
noise at=0 len=0.12 gain=0.4 attack=0.03 decay=10 release=0.04 lowpass=4000 highpass=1200
tone wave=sine at=0.02 len=0.12 from=600 to=1500 gain=0.4 attack=0.005 decay=10 release=0.04
