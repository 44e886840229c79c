# A pencil scribbling while the character walks along.
noise at=0 len=0.14 gain=0.5 attack=0.02 decay=4 release=0.04 lowpass=6000 highpass=2500
noise at=0.2 len=0.12 gain=0.45 attack=0.02 decay=4 release=0.04 lowpass=5500 highpass=2200
noise at=0.38 len=0.16 gain=0.5 attack=0.02 decay=4 release=0.04 lowpass=6000 highpass=2600
noise at=0.6 len=0.12 gain=0.4 attack=0.02 decay=4 release=0.04 lowpass=5000 highpass=2300
noise at=0.78 len=0.15 gain=0.5 attack=0.02 decay=4 release=0.04 lowpass=6000 highpass=2500
noise at=0.98 len=0.13 gain=0.45 attack=0.02 decay=4 release=0.04 lowpass=5500 highpass=2400
