const int kRadius = 3;
