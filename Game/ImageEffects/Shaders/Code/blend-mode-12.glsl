const int kBlendMode = 12;
