const int kBlendMode = 15;
