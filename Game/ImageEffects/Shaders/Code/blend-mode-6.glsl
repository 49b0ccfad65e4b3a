const int kBlendMode = 6;
