const int kBlendMode = 2;
