// The built-in line voices: for each line, eleven voices of the 26 settings that differ between
// voices, in the row order of LineVoices::kRows. Rows with a curve hold physical values in the
// unit of that curve; the others hold normalized values.
#include "synth/LineVoices.h"

const float LineVoices::kValues[3][LineVoices::kRowCount][LineVoices::kVoicesPerLine] = {
    {
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 3.4f, 22.0f},          // PWM_SPEED
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.182f, 0.171f},       // PWM_AMOUNT
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},           // FM_AMOUNT
        {0.0f, 0.0f, 0.0f, 0.0f, 0.372f, 0.202f, 0.25f, 0.4f, 0.35f, 0.294f, 0.268f}, // PULSE_WIDTH
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},           // PULSE_ON
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},           // SAW_ON
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},           // NOISE_LEVEL
        {584.0f, 20.0f, 90.0f, 25.0f, 20.5f, 521.5f, 2200.0f, 384.0f, 240.0f, 940.0f,
         925.0f}, // HIGHPASS_FREQ
        {3.748f, 0.01f, 1.175f, 0.01f, 0.01f, 3.7f, 2.056f, 2.375f, 3.1f, 3.025f,
         3.943f}, // HIGHPASS_RES
        {5828.4f, 13100.0f, 976.3f, 226.0f, 62.32f, 1478.1f, 11340.0f, 384.0f, 315.1f, 762.9f,
         443.3f}, // LOWPASS_FREQ
        {0.915f, 0.01f, 1.3f, 6.0f, 2.075f, 2.725f, 0.14f, 2.225f, 1.65f, 1.475f,
         3.1f}, // LOWPASS_RES
        {0.635f, 0.0f, 0.35f, 0.0f, 0.0f, 0.7f, 0.0f, 0.0f, 0.73f, 0.98f,
         1.0f}, // FILTRE_INITIAL_LEVEL
        {0.64f, 0.0f, 0.346f, 0.259f, 0.384f, 0.378f, 0.0f, 0.0f, 0.419f, 0.545f,
         0.432f}, // FILTRE_ATTACK_LEVEL
        {28.0f, 0.1f, 128.0f, 3.2f, 1.4f, 2.3f, 0.0f, 0.0f, 4.6f, 3.3f,
         319.0f}, // FILTRE_ATTACK_TIME
        {235.5f, 0.0f, 969.83f, 988.75f, 256.0f, 899.25f, 0.0f, 0.0f, 541.97f, 56.37f,
         2754.0f}, // FILTRE_DECAY_TIME
        {164.0f, 30.0f, 60.0f, 300.0f, 224.0f, 50.0f, 50.0f, 14.0f, 400.0f, 400.0f,
         200.0f}, // FILTRE_RELEASE_TIME
        {0.0f, 0.48f, 0.115f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.545f, 0.0f, 0.73f},    // SINE_LEVEL
        {262.0f, 432.0f, 11.0f, 150.0f, 0.6f, 3.695f, 1.0f, 1.6f, 7.75f, 4.0f, 1.0f}, // VCA_ATTACK
        {825.0f, 3.0f, 0.2f, 835.0f, 1970.0f, 859.0f, 1562.0f, 0.0f, 344.97f, 324.97f,
         624.0f},                                                                  // VCA_DECAY
        {0.657f, 1.0f, 1.0f, 0.63f, 0.0f, 0.395f, 0.0f, 1.0f, 0.3f, 0.52f, 0.86f}, // VCA_SUSTAIN
        {10.0f, 147.0f, 54.0f, 34.0f, 160.0f, 33.0f, 10.0f, 8.25f, 57.5f, 57.5f,
         80.0f},                                                              // VCA_RELEASE
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.865f}, // VCA_LEVEL
        {0.2f, 0.0f, 0.23f, 0.265f, 0.195f, 0.14f, 0.0f, 0.0f, 0.297f, 0.145f,
         0.1f},                                                              // INITIAL_BRILLIANCE
        {1.0f, 1.0f, 1.0f, 0.59f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f}, // INITIAL_LEVEL
        {0.235f, 0.0f, 0.36f, 0.09f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.11f, 0.1f}, // AFTER_BRILLIANCE
        {0.36f, 0.0f, 0.53f, 0.225f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.395f, 0.1f}, // AFTER_LEVEL
    },
    {
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 13.6f, 13.6f}, // PWM_SPEED
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},   // PWM_AMOUNT
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},   // FM_AMOUNT
        {0.138f, 0.138f, 0.156f, 0.156f, 0.234f, 0.2f, 0.28f, 0.454f, 0.218f, 0.0f,
         0.292f},                                                           // PULSE_WIDTH
        {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}, // PULSE_ON
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}, // SAW_ON
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, // NOISE_LEVEL
        {636.5f, 20.0f, 22.0f, 42.8f, 27.5f, 87.5f, 4990.0f, 20.0f, 220.0f, 540.0f,
         630.5f}, // HIGHPASS_FREQ
        {2.216f, 0.01f, 0.01f, 1.066f, 5.6f, 2.15f, 0.01f, 0.01f, 1.7f, 2.5f, 3.1f}, // HIGHPASS_RES
        {12196.0f, 1079.5f, 1448.5f, 337.0f, 640.0f, 45.77f, 17240.0f, 1245.5f, 172.6f, 1173.4f,
         449.3f}, // LOWPASS_FREQ
        {0.01f, 0.24f, 2.075f, 2.1f, 3.7f, 1.75f, 0.01f, 2.075f, 2.35f, 2.475f,
         2.8f}, // LOWPASS_RES
        {0.0f, 0.695f, 1.0f, 1.0f, 0.665f, 0.585f, 0.0f, 0.0f, 0.655f, 1.0f,
         1.0f}, // FILTRE_INITIAL_LEVEL
        {0.0f, 0.385f, 0.367f, 0.662f, 0.464f, 0.759f, 0.0f, 0.0f, 0.622f, 0.385f,
         0.625f}, // FILTRE_ATTACK_LEVEL
        {0.0f, 5.25f, 84.12f, 41.3f, 0.2f, 2.3f, 0.1f, 0.0f, 1.7f, 14.0f,
         4.325f}, // FILTRE_ATTACK_TIME
        {61.38f, 1676.0f, 134.51f, 97.88f, 84.63f, 737.24f, 0.0f, 0.0f, 273.48f, 65.0f,
         412.0f}, // FILTRE_DECAY_TIME
        {164.0f, 164.0f, 164.0f, 164.0f, 1445.0f, 140.0f, 80.0f, 10.0f, 400.0f, 50.0f,
         82.5f}, // FILTRE_RELEASE_TIME
        {0.0f, 0.495f, 0.0f, 0.335f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},   // SINE_LEVEL
        {7.25f, 42.0f, 112.0f, 8.25f, 4.8f, 2.5f, 0.0f, 1.6f, 7.7f, 6.75f, 3.8f}, // VCA_ATTACK
        {325.0f, 425.0f, 605.0f, 192.5f, 1562.0f, 620.0f, 335.0f, 170.0f, 4014.0f, 1562.0f,
         763.73f}, // VCA_DECAY
        {0.762f, 0.747f, 0.682f, 0.352f, 0.0f, 0.105f, 0.0f, 0.255f, 0.15f, 0.315f,
         0.345f}, // VCA_SUSTAIN
        {10.0f, 10.0f, 10.0f, 10.0f, 336.2f, 365.0f, 140.0f, 5.7f, 57.5f, 10.0f,
         23.0f}, // VCA_RELEASE
        {0.765f, 1.0f, 0.675f, 0.785f, 0.315f, 0.485f, 1.0f, 0.66f, 0.671f, 0.622f,
         0.5f}, // VCA_LEVEL
        {0.258f, 0.28f, 0.183f, 0.153f, 0.0f, 0.1f, 0.0f, 0.0f, 0.22f, 0.15f,
         0.145f},                                                           // INITIAL_BRILLIANCE
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}, // INITIAL_LEVEL
        {0.1f, 0.3f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.165f, 0.165f}, // AFTER_BRILLIANCE
        {0.1f, 0.28f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.1f},    // AFTER_LEVEL
    },
    {
        {1.0f, 3.76f, 1.0f, 0.88f, 1.0f, 1.0f, 0.61f, 12.4f, 1.0f, 0.436f, 19.6f},     // PWM_SPEED
        {0.0f, 0.115f, 0.0f, 0.388f, 0.0f, 0.0f, 0.416f, 0.046f, 0.0f, 0.04f, 0.094f}, // PWM_AMOUNT
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.052f, 0.0f, 0.0f},          // FM_AMOUNT
        {0.0f, 0.205f, 0.156f, 0.272f, 0.234f, 0.206f, 0.22f, 0.188f, 0.1f, 0.292f,
         0.376f},                                                             // PULSE_WIDTH
        {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},   // PULSE_ON
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f},   // SAW_ON
        {0.0f, 0.0f, 0.0f, 0.185f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, // NOISE_LEVEL
        {610.0f, 820.0f, 660.0f, 964.7f, 77.5f, 790.0f, 2690.0f, 3935.0f, 280.0f, 700.7f,
         90.0f}, // HIGHPASS_FREQ
        {1.125f, 0.01f, 1.291f, 1.85f, 1.225f, 1.55f, 3.1f, 2.65f, 1.575f, 2.875f,
         1.75f}, // HIGHPASS_RES
        {3400.0f, 3400.0f, 342.5f, 394.2f, 58.5f, 1122.1f, 6890.0f, 818.5f, 649.1f, 374.3f,
         78.0f}, // LOWPASS_FREQ
        {1.3f, 0.525f, 2.075f, 0.22f, 0.036f, 0.24f, 3.1f, 2.725f, 0.044f, 0.22f,
         1.575f}, // LOWPASS_RES
        {0.885f, 0.885f, 1.0f, 0.585f, 0.555f, 0.725f, 0.325f, 0.0f, 0.82f, 1.0f,
         1.0f}, // FILTRE_INITIAL_LEVEL
        {0.525f, 0.78f, 0.647f, 0.364f, 0.77f, 0.67f, 0.34f, 0.37f, 0.662f, 0.625f,
         0.85f}, // FILTRE_ATTACK_LEVEL
        {32.8f, 32.8f, 296.5f, 190.0f, 3.1f, 2.1f, 8.75f, 0.0f, 5.1f, 46.5f,
         272.5f}, // FILTRE_ATTACK_TIME
        {100.0f, 910.0f, 254.51f, 868.75f, 219.01f, 274.83f, 10000.0f, 7750.0f, 366.97f, 69.0f,
         2800.0f}, // FILTRE_DECAY_TIME
        {10.0f, 10.0f, 164.0f, 300.0f, 224.5f, 140.0f, 80.0f, 10.0f, 400.0f, 82.5f,
         400.0f}, // FILTRE_RELEASE_TIME
        {0.2f, 0.285f, 0.445f, 0.64f, 0.56f, 0.36f, 0.0f, 0.535f, 0.34f, 0.56f,
         0.72f},                                                                  // SINE_LEVEL
        {146.0f, 146.0f, 10.0f, 5.5f, 1.0f, 0.1f, 0.0f, 1.6f, 3.58f, 3.8f, 3.8f}, // VCA_ATTACK
        {92.5f, 92.5f, 192.5f, 80.0f, 808.73f, 420.0f, 270.0f, 80.0f, 673.96f, 763.73f,
         763.73f},                                                                    // VCA_DECAY
        {0.65f, 0.65f, 0.352f, 0.51f, 0.44f, 0.0f, 0.0f, 0.68f, 0.0f, 0.345f, 0.46f}, // VCA_SUSTAIN
        {347.0f, 347.0f, 10.0f, 34.0f, 336.2f, 175.0f, 575.0f, 5.7f, 57.5f, 23.0f,
         95.0f},                                                            // VCA_RELEASE
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, // VCA_LEVEL
        {0.303f, 0.303f, 0.153f, 0.105f, 0.05f, 0.1f, 0.0f, 0.0f, 0.267f, 0.145f,
         0.285f},                                                            // INITIAL_BRILLIANCE
        {1.0f, 1.0f, 1.0f, 0.59f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f}, // INITIAL_LEVEL
        {0.0f, 0.0f, 0.1f, 0.09f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.165f, 0.28f}, // AFTER_BRILLIANCE
        {0.0f, 0.0f, 0.1f, 0.225f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.255f}, // AFTER_LEVEL
    },
};
