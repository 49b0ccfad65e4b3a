const int kBlendMode = 11;
