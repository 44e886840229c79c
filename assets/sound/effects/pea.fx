# A soft popgun: the factory hands out a block.
tone wave=sine at=0 len=0.1 from=500 to=180 gain=0.7 attack=0.001 decay=18 release=0.03
noise at=0 len=0.04 gain=0.5 attack=0.001 decay=50 release=0.02 lowpass=3000 highpass=400
