const int kBlendMode = 20;
