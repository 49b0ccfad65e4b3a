const int kBlendMode = 16;
