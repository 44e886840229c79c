# Air moving past: a block bouncing away or cleared from the floor.
noise at=0 len=0.22 gain=0.6 attack=0.08 decay=6 release=0.08 lowpass=2500 highpass=500
noise at=0.03 len=0.16 gain=0.3 attack=0.05 decay=8 release=0.06 lowpass=5000 highpass=1800
