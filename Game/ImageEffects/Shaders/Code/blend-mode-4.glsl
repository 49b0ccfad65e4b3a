const int kBlendMode = 4;
