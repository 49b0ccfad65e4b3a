const int kBlendMode = 8;
