const int kBlendMode = 7;
