const int kBlendMode = 1;
