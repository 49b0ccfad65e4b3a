const int kBlendMode = 3;
