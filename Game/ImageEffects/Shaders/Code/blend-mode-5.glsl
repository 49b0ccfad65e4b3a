const int kBlendMode = 5;
