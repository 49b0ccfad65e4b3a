const int kBlendMode = 10;
