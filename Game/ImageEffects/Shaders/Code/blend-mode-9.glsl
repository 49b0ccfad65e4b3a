const int kBlendMode = 9;
