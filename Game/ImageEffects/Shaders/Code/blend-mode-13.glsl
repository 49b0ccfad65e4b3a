const int kBlendMode = 13;
