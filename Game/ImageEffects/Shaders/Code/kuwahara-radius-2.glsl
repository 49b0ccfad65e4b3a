const int kRadius = 2;
