const int kBlendMode = 14;
