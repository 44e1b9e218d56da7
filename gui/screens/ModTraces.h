#pragma once
// The preview pictures of the modulation screen: the carrier of each modulation type and
// its modulating signal, 256 samples of 14 bits (centre 8192) each, made when the program
// is compiled. The plain modulating shapes (wfmSine, wfmTri, wfmSquare, wfmRamp), the
// rising exponential (wfmExpU) and the flat line (wfmDC) are the standard waveforms'
// pictures.
#include <cstdint>

#include "gui/screens/StdWavePictures.h"

// Plain carriers by shape (sine, triangle, square).
extern const StdPicture cwFM_SINE, cwFM_TRI, cwFM_SQ;
// AM modulating signals by shape.
extern const StdPicture mwAM_sine, mwAM_tri, mwAM_square, mwAM_ramp;
// AM-modulated carriers: modulation shape times carrier shape.
extern const StdPicture cwAMsinSINE, cwAMsinTRI, cwAMsinSQ, cwAMtriSINE, cwAMtriTRI, cwAMtriSQ, cwAMsqSINE,
    cwAMsqTRI, cwAMsqSQ, cwAMrampSINE, cwAMrampTRI, cwAMrampSQ;
// Swept carriers, up and down, by shape.
extern const StdPicture cwSWP_SINEup, cwSWP_SINEd, cwSWP_TRIup, cwSWP_TRId, cwSWP_SQup, cwSWP_SQd;
// The sweep ramps: linear up and down; the falling exponential (the rising one is wfmExpU).
extern const StdPicture dirSwpLinU, dirSwpLinD, wfmExpD;
// Chirp pulses by frequency and amplitude direction; `T` triangle and `S` square carriers.
extern const StdPicture wfmchFrUpAmpUp, wfmchFrUpAmpDwn, wfmchFrDwnAmpUp, wfmchFrDwnAmpDwn;
extern const StdPicture wfmchFrUpAmpUpT, wfmchFrUpAmpDwnT, wfmchFrDwnAmpUpT, wfmchFrDwnAmpDwnT;
extern const StdPicture wfmchFrUpAmpUpS, wfmchFrUpAmpDwnS, wfmchFrDwnAmpUpS, wfmchFrDwnAmpDwnS;
// Keyed carriers: frequency-keyed, amplitude-keyed (by shape) and phase-keyed; the keying
// signal they follow.
extern const StdPicture cwFsk, wfmcwFSKtr, wfmcwFSKsq, cwAsk, wfmcwASKtr, wfmcwASKsq, cwPsk, mwFskH;

// The constellation's background: axes and grid, 103 x 103 palette indexes.
inline constexpr int kConstellationSize = 103;
extern const std::uint8_t* const acgraph_mod;

// The two pictures of a modulation type's preview and the options of the carrier's.
struct ModPreviewChoice {
  const std::uint16_t* carrier = nullptr;     // kStdPicturePoints samples
  const std::uint16_t* modulation = nullptr;  // null: the type has none (chirp)
  std::int32_t modulationPoints = 0;
  std::uint16_t carrierOptions = 0;
};
// `carrierShape` 0 sine, 1 triangle, 2 square; `modulation` the AM or FM shape or the
// sweep spacing; `down` the sweep or chirp frequency direction, `ampDown` the chirp's
// amplitude direction.
ModPreviewChoice _ModCnf_ChoosePreview(std::uint8_t type, int carrierShape, int modulation, bool down,
                                       bool ampDown);
